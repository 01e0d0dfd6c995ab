// Expands the compact notation of charset_tables.inc at compile time. The notation describes only the upper half of the
// byte values: the lower half is ASCII.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "utils/etc/charset.h"
#include "utils/strings.h"

namespace qv {

// 'a' is alphabetic, 'd' a digit, 's' white space, '.' none of these; '1' to '3' is a lead byte's trail count.
constexpr uint8_t class_of_letter(char letter) {
    switch (letter) {
        case 'a': return char_class::alpha;
        case 'd': return char_class::digit;
        case 's': return char_class::space;
        case '.': return 0;
        default: return static_cast<uint8_t>(letter - '0');
    }
}

constexpr uint8_t class_of_ascii(char character) {
    if (ascii_lower(character) != ascii_upper(character)) return char_class::alpha;
    if (is_digit(character)) return char_class::digit;
    return is_blank(character) ? char_class::space : 0;
}

// `pairs` holds each byte that changes, followed by what it becomes.
constexpr void apply_case_pairs(ByteMap& map, std::string_view pairs) {
    for (; !pairs.empty(); pairs.remove_prefix(2)) map[static_cast<uint8_t>(pairs[0])] = static_cast<uint8_t>(pairs[1]);
}

// All table-driven collations of a charset share one order: a byte weighs its own value or, when case is ignored, that
// of its upper-case byte.
constexpr TableBlock table_block(std::string_view classes, std::string_view to_lower, std::string_view to_upper) {
    TableBlock block{};
    for (size_t byte = 0; byte < byte_value_count; ++byte) {
        const auto character = static_cast<char>(byte);
        block.weights[byte] = static_cast<uint8_t>(byte);
        block.lower[byte] = static_cast<uint8_t>(ascii_lower(character));
        block.upper[byte] = static_cast<uint8_t>(ascii_upper(character));
        block.classes[byte] =
            byte < first_upper_byte ? class_of_ascii(character) : class_of_letter(classes[byte - first_upper_byte]);
    }
    apply_case_pairs(block.lower, to_lower);
    apply_case_pairs(block.upper, to_upper);
    block.weights_ignoring_case = block.upper;
    return block;
}

constexpr UpperHalf upper_half(std::u16string_view characters) {
    UpperHalf half{};
    std::copy_n(characters.begin(), half.size(), half.begin());
    return half;
}

}  // namespace qv
