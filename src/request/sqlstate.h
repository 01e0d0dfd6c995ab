// SQLSTATEs as texts, and packed into one word each for the error table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

inline constexpr size_t sqlstate_length = 5;

// Five characters and a terminator.
using a_sqlstate = std::array<char, sqlstate_length + 1>;

inline constexpr a_sqlstate sqlstate_ok{"00000"};

inline constexpr unsigned packed_character_bits = 6;

// The first character lands in the highest bits, so packed states compare as their texts do.
[[nodiscard]] constexpr uint32_t sqlstate_pack(std::string_view state) {
    uint32_t packed = 0;
    for (const char character : state)
        packed = packed << packed_character_bits | static_cast<uint32_t>(character - '0');
    return packed;
}

[[nodiscard]] constexpr a_sqlstate sqlstate_unpack(uint32_t packed) {
    constexpr uint32_t character_mask = (1U << packed_character_bits) - 1;
    a_sqlstate state{};
    for (size_t place = sqlstate_length; place-- > 0; packed >>= packed_character_bits) {
        state[place] = static_cast<char>('0' + (packed & character_mask));
    }
    return state;
}

}  // namespace qv
