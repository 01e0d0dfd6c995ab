/*
 * Computes its tables at compile time, then encrypts and decrypts 16-byte blocks with one round
 * function that a Direction steers either way. A key first goes through rijndael_key_schedule,
 * which expands it into round keys and derives the decryption keys from those; the block functions
 * take the finished schedule. The CBC functions carry the previous ciphertext block along, so
 * blocks must be handled from front to back. State bytes lie column by column: byte i is in row i
 * % 4.
 */
#include "security/builtin/aes.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <utility>

namespace qv {
namespace {

// A block is four columns of four bytes.
constexpr size_t side = 4;
using Column = std::array<uint8_t, side>;
using ByteTable = std::array<uint8_t, 256>;

// Multiplication in the field of 256 elements that the polynomial x^8 + x^4 + x^3 + x + 1 defines.
constexpr uint8_t multiply(uint8_t value, uint8_t factor) {
    constexpr unsigned polynomial = 0x11B;
    unsigned product = 0;
    for (unsigned term = value; factor != 0; factor >>= 1) {
        if ((factor & 1) != 0) product ^= term;
        // Doubles the term and takes the polynomial off when bit 7 was set, so the term stays
        // below 256: 0x80 becomes 0x100 ^ 0x11B = 0x1B.
        term = term << 1 ^ (term >> (CHAR_BIT - 1)) * polynomial;
    }
    return static_cast<uint8_t>(product);
}

// Each byte's inverse in the field, put through the affine transformation. The powers of a generator and those of its
// inverse run through all pairs of inverses.
constexpr ByteTable make_s_box() {
    constexpr uint8_t generator = 0x03;
    constexpr uint8_t generator_inverse = 0xF6;
    constexpr uint8_t affine_constant = 0x63;

    // Sets only box[0]: zero has no inverse and the loop never reaches it. For value 1 the loop
    // stores 0x63 ^ 0x1F = 0x7C.
    ByteTable box{affine_constant};
    uint8_t value = 1;
    uint8_t inverse = 1;
    do {
        box[value] = affine_constant ^ inverse ^ std::rotl(inverse, 1) ^ std::rotl(inverse, 2) ^ std::rotl(inverse, 3) ^
                     std::rotl(inverse, 4);
        value = multiply(value, generator);
        inverse = multiply(inverse, generator_inverse);
    } while (value != 1);
    return box;
}

// Needs a permutation; otherwise some entries would stay zero.
constexpr ByteTable inverted(const ByteTable& table) {
    ByteTable inverse{};
    for (size_t i = 0; i < table.size(); ++i) inverse[table[i]] = static_cast<uint8_t>(i);
    return inverse;
}

// The cipher and its equivalent inverse take the same steps with different constants.
struct Direction {
    ByteTable s_box;
    size_t row_shift;  // row r moves left by r times this
    Column mix;        // the first row of the matrix that mixes a column
};

constexpr Direction forward{make_s_box(), 1, {2, 3, 1, 1}};
// Three places left equal one place right in a row of four, which undoes the forward shift.
constexpr Direction backward{inverted(forward.s_box), side - 1, {14, 11, 13, 9}};

template <size_t size>
std::array<uint8_t, size> xored(std::array<uint8_t, size> bytes, const std::array<uint8_t, size>& other) {
    for (size_t i = 0; i < size; ++i) bytes[i] ^= other[i];
    return bytes;
}

AesBlock substitute_and_shift(const AesBlock& state, const Direction& direction) {
    AesBlock result;
    for (size_t i = 0; i < result.size(); ++i) {
        const size_t row = i % side;
        // Going forward, byte 1 comes from 1 + 4 = 5; going backward, byte 5 comes from (5 + 12) %
        // 16 = 1.
        result[i] = direction.s_box[state[(i + row * direction.row_shift * side) % state.size()]];
    }
    return result;
}

AesBlock mix_columns(const AesBlock& state, const Direction& direction) {
    AesBlock result{};
    for (size_t i = 0; i < result.size(); ++i) {
        const size_t column_start = i - i % side;
        // Each matrix row is the first one rotated, so rotating the input bytes instead lets one
        // row serve for all four.
        for (size_t k = 0; k < side; ++k) result[i] ^= multiply(state[column_start + (i + k) % side], direction.mix[k]);
    }
    return result;
}

AesBlock run_rounds(AesBlock state, std::span<const AesBlock> keys, const Direction& direction) {
    state = xored(state, keys.front());
    // With 11 keys, nine rounds mix the columns; the last round, below, leaves the mixing out.
    for (const AesBlock& key : keys.subspan(1, keys.size() - 2)) {
        state = xored(mix_columns(substitute_and_shift(state, direction), direction), key);
    }
    return xored(substitute_and_shift(state, direction), keys.back());
}

Column substituted(Column word) {
    for (uint8_t& byte : word) byte = forward.s_box[byte];
    return word;
}

void expand_key(Bytes key, AesKeySchedule& schedule) {
    constexpr size_t longest_key_words = 8;
    std::array<Column, side*(AesKeySchedule::max_rounds + 1)> words{};
    const size_t key_words = key.size() / side;
    std::memcpy(words.data(), key.data(), key.size());

    uint8_t round_constant = 1;
    // A 16-byte key fills 4 words and is stretched to 4 * 11 = 44; the words beyond that stay
    // zero.
    for (size_t i = key_words; i < side * (schedule.rounds + 1); ++i) {
        Column word = words[i - 1];
        if (i % key_words == 0) {
            std::rotate(word.begin(), word.begin() + 1, word.end());
            word = xored(substituted(word), {round_constant});
            // Doubling in the field, not a plain shift: after 0x80 comes 0x1B.
            round_constant = multiply(round_constant, 2);
        } else if (key_words == longest_key_words && i % side == 0) {
            // Only 32-byte keys get here, at words 12, 20 and so on.
            word = substituted(word);
        }
        words[i] = xored(word, words[i - key_words]);
    }
    schedule.encryption_keys = std::bit_cast<decltype(schedule.encryption_keys)>(words);
}

// Decryption mixes the state before it adds the key, so the inner keys must be mixed too: mixing
// is linear, and mix(s ^ k) equals mix(s) ^ mix(k). The encryption keys must be complete by now.
void derive_decryption_keys(AesKeySchedule& schedule) {
    for (size_t round = 0; round <= schedule.rounds; ++round) {
        const AesBlock& key = schedule.encryption_keys[schedule.rounds - round];
        const bool outer = round == 0 || round == schedule.rounds;
        schedule.decryption_keys[round] = outer ? key : mix_columns(key, backward);
    }
}

template <class Change>
void change_each_block(MutableBytes data, Change change) {
    for (; data.size() >= aes_block_size; data = data.subspan(aes_block_size)) {
        le_put(data.data(), change(le_get<AesBlock>(data.data())));
    }
}

}  // namespace

std::optional<AesKeySchedule> rijndael_key_schedule(Bytes key) {
    constexpr std::array<size_t, 3> key_sizes{16, 24, 32};
    constexpr size_t rounds_beyond_key_words = 6;
    if (std::ranges::find(key_sizes, key.size()) == key_sizes.end()) return std::nullopt;

    // Keys of 16, 24 and 32 bytes give 10, 12 and 14 rounds.
    AesKeySchedule schedule{.rounds = key.size() / side + rounds_beyond_key_words};
    expand_key(key, schedule);
    derive_decryption_keys(schedule);
    return schedule;
}

AesBlock aes_encrypt(const AesKeySchedule& schedule, AesBlock block) {
    return run_rounds(block, std::span{schedule.encryption_keys}.first(schedule.rounds + 1), forward);
}

AesBlock aes_decrypt(const AesKeySchedule& schedule, AesBlock block) {
    return run_rounds(block, std::span{schedule.decryption_keys}.first(schedule.rounds + 1), backward);
}

void aes_cbc_encrypt(const AesKeySchedule& schedule, const AesBlock& iv, MutableBytes data) {
    AesBlock previous = iv;
    change_each_block(data, [&](const AesBlock& plain) {
        previous = aes_encrypt(schedule, xored(plain, previous));
        return previous;
    });
}

void aes_cbc_decrypt(const AesKeySchedule& schedule, const AesBlock& iv, MutableBytes data) {
    AesBlock previous = iv;
    change_each_block(data, [&](const AesBlock& cipher) {
        // The exchange saves this ciphertext for the next block before the plaintext overwrites
        // it, and yields the one before, or the IV at first.
        return xored(aes_decrypt(schedule, cipher), std::exchange(previous, cipher));
    });
}

}  // namespace qv
