/*
 * Collects a message into blocks and compresses each as it fills; finish() pads by feeding add()
 * as well, then writes the chain out.
 */
#include "security/builtin/digest.h"

#include <algorithm>
#include <climits>

namespace qv {

void Digest::add(Bytes data) {
    for (ByteReader in{data}; !in.at_end();) {
        const Bytes piece = in.bytes(std::min(in.remaining(), block_size - buffered()));
        std::ranges::copy(piece, buffer_.begin() + buffered());
        message_size_ += piece.size();
        // A piece is never empty, so zero here means that the buffer has just filled.
        if (buffered() == 0) compress_buffer();
    }
}

void Digest::compress_buffer() {
    ByteReader in{buffer_};
    DigestBlock block;
    for (uint32_t& word : block) word = big_endian() ? in.be_u32() : in.le_u32();
    algorithm_->compress(chain_, block);
}

// The padding is a 1 bit, and as many 0 bits as make the message's bit count end a block.
void Digest::finish(MutableBytes out) {
    static constexpr std::array<uint8_t, block_size> padding{0x80};
    // Taken before the padding, which add() counts too.
    const uint64_t bits = message_size_ * CHAR_BIT;
    std::array<uint8_t, sizeof bits> bit_count;
    le_put(bit_count.data(), big_endian() ? __builtin_bswap64(bits) : bits);

    // With 3 bytes buffered this is 64 - 11 = 53 bytes, with 56 a full 64, so the 1 bit always
    // fits.
    add(Bytes{padding}.first(block_size - (buffered() + bit_count.size()) % block_size));
    add(bit_count);

    ByteWriter digest{out};
    for (const uint32_t word : std::span{chain_}.first(algorithm_->length / sizeof(uint32_t))) {
        digest.le_u32(big_endian() ? __builtin_bswap32(word) : word);
    }
}

}  // namespace qv
