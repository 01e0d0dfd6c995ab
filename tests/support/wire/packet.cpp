/*
 * Converts packets to and from their bytes and scrambles bodies in place when the flag asks for
 * it. The key and the visiting order come from kind, flags and body length, so both ends can
 * derive them from the packet itself. Unscrambling runs the same walk backwards.
 */
#include "support/wire/packet.h"

#include <bit>
#include <numeric>

namespace qv::test {
namespace {

constexpr size_t long_header_size = 8;
constexpr int key_rotation = 5;

size_t header_size(uint8_t kind) {
    return kind >= packet_kind::data && kind <= packet_kind::liveness ? short_header_size : long_header_size;
}

// The body as 16-bit words, the last of which may be a single byte, in the order in which the scrambler visits them.
class Walk {
public:
    explicit Walk(Packet& packet) : body_{packet.body}, words_{static_cast<uint32_t>((body_.size() + 1) / 2)} {
        const auto length = static_cast<uint32_t>(body_.size());
        const uint32_t head = packet.kind << 8 | packet.flags;
        first_key = static_cast<uint16_t>(head ^ length);
        // A step with no common factor with the word count reaches each word exactly once. A body
        // of 7 bytes has 4 words and is visited in the order 0, 3, 2, 1.
        for (step_ = head << 16 | length; std::gcd(step_, words_) != 1;) ++step_;
    }

    [[nodiscard]] uint32_t size() const { return words_; }
    [[nodiscard]] bool is_single_byte(uint32_t visit) const { return offset(visit) + 1 == body_.size(); }

    [[nodiscard]] uint16_t get(uint32_t visit) const {
        return body_[offset(visit)] | (is_single_byte(visit) ? 0 : body_[offset(visit) + 1] << 8);
    }

    void set(uint32_t visit, uint16_t word) {
        body_[offset(visit)] = static_cast<uint8_t>(word);
        if (!is_single_byte(visit)) body_[offset(visit) + 1] = static_cast<uint8_t>(word >> 8);
    }

    uint16_t first_key;

private:
    // The product can exceed 32 bits, so it is formed in 64.
    [[nodiscard]] size_t offset(uint32_t visit) const { return uint64_t{visit} * step_ % words_ * 2; }

    ByteString& body_;
    uint32_t words_;
    uint32_t step_;
};

bool is_scrambled(const Packet& packet) {
    // Shorter bodies stay plain even with the flag set, so a Walk has at least two words and word
    // 0 is a full one.
    return (packet.flags & packet_bit::scrambled) != 0 && packet.body.size() > 2;
}

void scramble(Walk walk) {
    uint16_t key = walk.first_key;
    for (uint32_t visit = 0; visit < walk.size(); ++visit) {
        const uint16_t plain = walk.get(visit);
        walk.set(visit, key);
        key = std::rotl<uint16_t>(key ^ plain, key_rotation);
    }
    // Visit 0 stored the first key, which the receiver can compute, so its place is free for the
    // last key.
    walk.set(0, key);
}

void unscramble(Walk walk) {
    uint16_t later_key = walk.get(0);
    for (uint32_t visit = walk.size(); visit-- > 0;) {
        // Undoing the rotation gives key ^ plain; the key itself lies in this visit's word, and
        // together they yield the plain word.
        const uint16_t mixed = std::rotr(later_key, key_rotation);
        uint16_t key = visit == 0 ? walk.first_key : walk.get(visit);
        // A single byte holds only the key's low half. Its plain high half is zero, so `mixed`
        // still has the key's: key 0x1234 and plain 0x56 give 0x1262, whose 0x12 is taken.
        if (walk.is_single_byte(visit)) key |= mixed & 0xFF00;
        walk.set(visit, mixed ^ key);
        later_key = key;
    }
}

}  // namespace

ByteString encode_packet(Packet packet) {
    if (is_scrambled(packet)) scramble(Walk{packet});
    const size_t length = header_size(packet.kind) + packet.body.size();
    ByteString bytes{packet.kind, packet.flags, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    // For the longer header this leaves four zero bytes after the length.
    bytes.resize(length);
    std::copy(packet.body.begin(), packet.body.end(), bytes.begin() + header_size(packet.kind));
    return bytes;
}

Packet decode_packet(const ByteString& bytes) {
    // Input shorter than its header gives an empty body, but with fewer than two bytes at()
    // throws.
    const size_t header = std::min(header_size(bytes.at(0)), bytes.size());
    Packet packet{bytes.at(0), bytes.at(1), {bytes.begin() + header, bytes.end()}};
    if (is_scrambled(packet)) unscramble(Walk{packet});
    return packet;
}

}  // namespace qv::test
