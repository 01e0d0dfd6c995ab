// Bounded copies into fixed buffers, and the ASCII character classes that settings and pictures are read with.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace qv {

// What a bounded copy or append did.
struct CopyResult {
    // The whole text fitted.
    bool complete = false;
    // The buffer from the terminator on, ready for the next copy of a chain. Once the buffer is full this is empty
    // and starts one past its end, so that the rest of the chain does nothing.
    std::span<char> rest;
};

// The length of `text`, or `limit` when no terminator lies within that many bytes.
[[nodiscard]] size_t str_nlen(const char* text, size_t limit);

// The text in `buffer`: up to its first zero byte, or all of it when there is none.
[[nodiscard]] std::string_view str_view(std::span<const char> buffer);

// Copies as much of `source` as fits, up to its first zero byte, and terminates it. An empty destination and a null
// source write nothing and count as incomplete.
CopyResult str_copy_bounded(std::span<char> destination, std::string_view source);
CopyResult str_copy_bounded(std::span<char> destination, const char* source);
CopyResult str_copy_bounded_n(std::span<char> destination, const char* source, size_t source_length);

// Like the bounded copy, behind the text that `destination` already holds. An unterminated destination has no room.
CopyResult str_append_bounded(std::span<char> destination, std::string_view source);
CopyResult str_append_bounded(std::span<char> destination, const char* source);
CopyResult str_append_bounded_n(std::span<char> destination, const char* source, size_t source_length);

// Formats as ISO C `printf` does and returns the length, or -1 when the text and its terminator did not fit. Unless
// it is empty, the destination is terminated either way.
[[gnu::format(gnu_printf, 2, 3)]] int str_printf(std::span<char> destination, const char* format, ...);

// The space and the characters 9 to 13.
[[nodiscard]] constexpr bool is_blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

[[nodiscard]] constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

[[nodiscard]] constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

[[nodiscard]] constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equality that ignores the case of the letters a to z only; for text a user wrote see `equal_ignoring_case`.
[[nodiscard]] bool ascii_equal_ignoring_case(std::string_view left, std::string_view right);

// `text` without its leading blanks, its trailing blanks, or both.
[[nodiscard]] std::string_view trim_leading_blanks(std::string_view text);
[[nodiscard]] std::string_view trim_trailing_blanks(std::string_view text);
[[nodiscard]] std::string_view trim_blanks(std::string_view text);

}  // namespace qv
