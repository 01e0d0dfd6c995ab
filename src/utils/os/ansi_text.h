// Text in the system's ANSI code page, where a character is one byte or a lead byte with its trail byte. Nothing here
// reads beyond the text it is given, even when that ends in a lone lead byte.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace qv {

// The length in bytes of the first character; 0 for the empty text.
[[nodiscard]] size_t ansi_char_length(std::string_view text);

// Negative, zero or positive. Single-byte letters compare by their lower case, double-byte characters exactly.
[[nodiscard]] int compare_ignoring_case(std::string_view left, std::string_view right);
[[nodiscard]] bool equal_ignoring_case(std::string_view left, std::string_view right);
[[nodiscard]] bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);

// `text` with its single-byte letters in lower case.
[[nodiscard]] std::string ansi_lower(std::string_view text);
void ansi_make_lower(std::span<char> text);

}  // namespace qv
