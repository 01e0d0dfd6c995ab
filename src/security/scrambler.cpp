#include "security/scrambler.h"

#include <bit>
#include <cstddef>
#include <numeric>

#include "utils/deployment.h"

namespace qv {
namespace {

constexpr size_t word_size = sizeof(uint16_t);
constexpr uint16_t high_byte = 0xFF00;

// The first value from the seed on that has no divisor in common with the number of words, reduced. A walk by such a
// step visits every word once before it is back at the first.
size_t scramble_step(uint32_t seed, uint32_t word_count) {
    while (std::gcd(seed, word_count) != 1) ++seed;
    return seed % word_count;
}

// A body as little-endian words, of which the last may have only its low byte.
class WordWalk {
public:
    WordWalk(MutableBytes body, uint8_t type, uint8_t flags)
        : body_{body},
          count_{static_cast<uint32_t>((body.size() + 1) / word_size)},
          step_{scramble_step(deployment::packet_scramble_seed(type, flags, length()), count_)},
          initial_key_{deployment::packet_scramble_key(type, flags, length())} {}

    [[nodiscard]] uint16_t initial_key() const { return initial_key_; }
    [[nodiscard]] size_t after(size_t word) const { return wrapped(word + step_); }
    [[nodiscard]] size_t before(size_t word) const { return wrapped(word + count_ - step_); }
    [[nodiscard]] bool is_half(size_t word) const { return word * word_size + 1 == body_.size(); }

    [[nodiscard]] uint16_t get(size_t word) const {
        return is_half(word) ? body_.back() : le_get_u16(&body_[word * word_size]);
    }

    void put(size_t word, uint16_t value) const {
        if (is_half(word)) {
            body_.back() = static_cast<uint8_t>(value);
        } else {
            le_put(&body_[word * word_size], value);
        }
    }

private:
    [[nodiscard]] uint16_t length() const { return static_cast<uint16_t>(body_.size()); }
    [[nodiscard]] size_t wrapped(size_t word) const { return word < count_ ? word : word - count_; }

    MutableBytes body_;
    uint32_t count_;
    size_t step_;
    uint16_t initial_key_;
};

}  // namespace

// Each word is replaced by the running key, into which it is then mixed. The last key takes the first word's place.
void packet_scramble(MutableBytes body, uint8_t type, uint8_t flags) {
    if (body.size() <= word_size) return;
    const WordWalk words{body, type, flags};
    uint16_t key = words.initial_key();
    size_t word = 0;
    do {
        const uint16_t plain = words.get(word);
        words.put(word, key);
        key = std::rotl(static_cast<uint16_t>(key ^ plain), deployment::packet_scramble_rotation);
        word = words.after(word);
    } while (word != 0);
    words.put(0, key);
}

void packet_unscramble(MutableBytes body, uint8_t type, uint8_t flags) {
    if (body.size() <= word_size) return;
    const WordWalk words{body, type, flags};
    uint16_t mixed = std::rotr(words.get(0), deployment::packet_scramble_rotation);
    for (size_t word = words.before(0); word != 0; word = words.before(word)) {
        // A half word had no high byte to mix in, so that of the key went through unchanged.
        const uint16_t key = words.get(word) | (words.is_half(word) ? mixed & high_byte : 0);
        words.put(word, mixed ^ key);
        mixed = std::rotr(key, deployment::packet_scramble_rotation);
    }
    words.put(0, mixed ^ words.initial_key());
}

}  // namespace qv
