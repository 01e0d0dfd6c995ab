#include "utils/value_words.h"

#include <algorithm>
#include <array>

#include "utils/number_text.h"
#include "utils/os/ansi_text.h"
#include "utils/strings.h"

namespace qv {
namespace {

constexpr auto true_words = std::to_array<std::string_view>({"yes", "on", "1", "true", "y", "t"});
constexpr auto false_words = std::to_array<std::string_view>({"no", "off", "0", "false", "n", "f"});

constexpr std::string_view hexadecimal_prefix = "0x";
constexpr std::string_view hexadecimal_digits = "0123456789abcdef";

// Each suffix is worth 2^10 times the one before it.
constexpr std::string_view size_suffixes = "kmg";
constexpr size_t bits_per_suffix = 10;

constexpr uint64_t whole_percentage = 100;

ParsedNumber read_digits(std::string_view text) {
    size_t radix = decimal_radix;
    if (text.starts_with(hexadecimal_prefix)) {
        radix = hexadecimal_radix;
        text.remove_prefix(hexadecimal_prefix.size());
    }
    uint64_t value = 0;
    for (; !text.empty(); text.remove_prefix(1)) {
        const size_t digit = hexadecimal_digits.find(ascii_lower(text.front()));
        if (digit >= radix) break;
        value = value * radix + digit;
    }
    return {.value = value, .rest = text};
}

}  // namespace

bool bool_word_match(std::string_view text, std::span<const std::string_view> words, word_match match) {
    return std::ranges::any_of(words, [&](std::string_view word) {
        return match == word_match::whole ? equal_ignoring_case(text, word) : starts_with_ignoring_case(text, word);
    });
}

std::optional<bool> bool_word_parse(std::string_view text, word_match match) {
    if (bool_word_match(text, true_words, match)) return true;
    if (bool_word_match(text, false_words, match)) return false;
    return std::nullopt;
}

std::optional<bool> bool_word_parse(const char* text, word_match match) {
    return text != nullptr ? bool_word_parse(std::string_view{text}, match) : std::nullopt;
}

std::optional<size_t> size_suffix_shift(char suffix) {
    const size_t rank = size_suffixes.find(ascii_lower(suffix));
    return rank != std::string_view::npos ? std::optional{(rank + 1) * bits_per_suffix} : std::nullopt;
}

std::optional<ParsedNumber> number_parse(std::string_view text, NumberSyntax syntax) {
    const ParsedNumber number = read_digits(trim_leading_blanks(text));
    if (number.rest.empty()) return number;

    const char suffix = ascii_lower(number.rest.front());
    const std::string_view after_suffix = number.rest.substr(1);
    if (const std::optional<size_t> shift = size_suffix_shift(suffix); syntax.suffixes && shift) {
        return ParsedNumber{.value = number.value << *shift, .rest = after_suffix};
    }
    if (syntax.total != 0 && (suffix == 'p' || suffix == '%')) {
        if (number.value > whole_percentage) return std::nullopt;
        return ParsedNumber{.value = syntax.total * number.value / whole_percentage, .rest = after_suffix};
    }
    return syntax.strict ? std::nullopt : std::optional{number};
}

std::optional<ParsedNumber> number_parse(const char* text, NumberSyntax syntax) {
    return number_parse(std::string_view{text != nullptr ? text : ""}, syntax);
}

}  // namespace qv
