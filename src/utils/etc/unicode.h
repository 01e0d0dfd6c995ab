// The forms of UTF-8 and of little-endian UTF-16. Whoever calls a put_ function has made sure of the room; it is
// dropped from the front of `out`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "utils/bytes.h"

namespace qv {

inline constexpr size_t code_unit_size = sizeof(char16_t);

inline constexpr char32_t last_ascii = 0x7F;
inline constexpr char32_t last_single_unit = 0xFFFF;
inline constexpr char32_t last_code_point = 0x10FFFF;
inline constexpr char16_t replacement_character = 0xFFFD;

inline constexpr char16_t first_high_surrogate = 0xD800;
inline constexpr char16_t first_low_surrogate = 0xDC00;
inline constexpr unsigned surrogate_bits = 10;
inline constexpr char32_t surrogate_payload = (1U << surrogate_bits) - 1;

inline constexpr unsigned utf8_trail_bits = 6;
inline constexpr uint8_t utf8_trail_payload = (1U << utf8_trail_bits) - 1;

[[nodiscard]] constexpr bool is_high_surrogate(char32_t unit) {
    return (unit & ~surrogate_payload) == first_high_surrogate;
}

[[nodiscard]] constexpr bool is_low_surrogate(char32_t unit) {
    return (unit & ~surrogate_payload) == first_low_surrogate;
}

[[nodiscard]] constexpr bool is_surrogate(char32_t unit) {
    return is_high_surrogate(unit) || is_low_surrogate(unit);
}

inline void put_byte(MutableBytes& out, uint8_t byte) {
    out.front() = byte;
    out = out.subspan(1);
}

inline void put_unit(MutableBytes& out, char16_t unit) {
    le_put(out.data(), unit);
    out = out.subspan(code_unit_size);
}

[[nodiscard]] constexpr size_t utf16_size(char32_t code_point) {
    return code_point > last_single_unit ? 2 * code_unit_size : code_unit_size;
}

inline void put_utf16(MutableBytes& out, char32_t code_point) {
    if (code_point <= last_single_unit) return put_unit(out, static_cast<char16_t>(code_point));
    const char32_t offset = code_point - (last_single_unit + 1);
    put_unit(out, static_cast<char16_t>(first_high_surrogate + (offset >> surrogate_bits)));
    put_unit(out, static_cast<char16_t>(first_low_surrogate + (offset & surrogate_payload)));
}

struct Utf16Char {
    char32_t code_point;  // the surrogate itself when it has no partner
    size_t size;          // in bytes; 0 when the text ends before the character is known
};

[[nodiscard]] inline Utf16Char peek_utf16(Bytes text) {
    if (text.size() < code_unit_size) return {0, 0};
    const char32_t first = le_get_u16(text.data());
    if (!is_high_surrogate(first)) return {first, code_unit_size};
    if (text.size() < 2 * code_unit_size) return {0, 0};
    const char32_t second = le_get_u16(&text[code_unit_size]);
    if (!is_low_surrogate(second)) return {first, code_unit_size};
    const char32_t offset = (first & surrogate_payload) << surrogate_bits | (second & surrogate_payload);
    return {last_single_unit + 1 + offset, 2 * code_unit_size};
}

[[nodiscard]] constexpr size_t utf8_size(char32_t code_point) {
    constexpr char32_t last_in_two_bytes = 0x7FF;
    if (code_point <= last_ascii) return 1;
    if (code_point <= last_in_two_bytes) return 2;
    return code_point <= last_single_unit ? 3 : 4;
}

inline void put_utf8(MutableBytes& out, char32_t code_point) {
    static constexpr std::array<uint8_t, 4> lead_marks{0x00, 0xC0, 0xE0, 0xF0};
    constexpr uint8_t trail_mark = 0x80;
    size_t trails = utf8_size(code_point) - 1;
    put_byte(out, static_cast<uint8_t>(lead_marks[trails] | code_point >> (trails * utf8_trail_bits)));
    while (trails-- > 0) {
        put_byte(out,
                 static_cast<uint8_t>(trail_mark | (code_point >> (trails * utf8_trail_bits) & utf8_trail_payload)));
    }
}

// The value of a lead byte and its trail bytes, whose form is not checked.
[[nodiscard]] inline char32_t decode_utf8_sequence(Bytes sequence) {
    const Bytes trails = sequence.subspan(1);
    char32_t code_point = sequence.front() & (utf8_trail_payload >> trails.size());
    for (const uint8_t trail : trails) code_point = code_point << utf8_trail_bits | (trail & utf8_trail_payload);
    return code_point;
}

}  // namespace qv
