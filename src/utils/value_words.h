// The booleans and numbers that every setting accepts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qv {

// How much of a text a word must cover.
enum class word_match : uint8_t { prefix, whole };

// Whether `text` is, or starts with, one of `words`, ignoring case.
[[nodiscard]] bool bool_word_match(std::string_view text, std::span<const std::string_view> words, word_match match);

// True for yes, on, 1, true, y and t; false for no, off, 0, false, n and f; nothing for any other text and for null.
[[nodiscard]] std::optional<bool> bool_word_parse(std::string_view text, word_match match = word_match::whole);
[[nodiscard]] std::optional<bool> bool_word_parse(const char* text, word_match match = word_match::whole);

// The power of two that a size suffix multiplies by: 10, 20 or 30 for k, m or g in either case; nothing for any other
// character.
[[nodiscard]] std::optional<size_t> size_suffix_shift(char suffix);

// What `number_parse` accepts beyond plain digits.
struct NumberSyntax {
    // When not 0, a trailing "p" or "%" gives that percentage of this total.
    uint64_t total = 0;
    // A trailing k, m or g multiplies by 2^10, 2^20 or 2^30.
    bool suffixes = false;
    // Any other character after the digits rejects the text; otherwise it only ends the number.
    bool strict = false;
};

struct ParsedNumber {
    uint64_t value = 0;
    // The text behind the number and its suffix.
    std::string_view rest;
};

// Reads a decimal or "0x" hexadecimal number after any blanks. No digits at all, and a null text, give 0. The value
// wraps on overflow, and whatever follows a suffix is accepted even when strict.
[[nodiscard]] std::optional<ParsedNumber> number_parse(std::string_view text, NumberSyntax syntax = {});
[[nodiscard]] std::optional<ParsedNumber> number_parse(const char* text, NumberSyntax syntax = {});

}  // namespace qv
