#include "parameters/keyword_set.h"

#include <algorithm>

#include "utils/os/ansi_text.h"
#include "utils/strings.h"
#include "utils/value_words.h"

namespace qv {

std::optional<size_t> keyword_lookup(std::string_view name, keyword_table table) {
    if (name.empty()) return std::nullopt;
    const auto row = std::ranges::find_if(table, [name](const a_keyword_row& candidate) {
        return equal_ignoring_case(name, candidate.long_name) || equal_ignoring_case(name, candidate.short_name) ||
               equal_ignoring_case(name, candidate.alias);
    });
    if (row == table.end()) return std::nullopt;
    return static_cast<size_t>(row - table.begin());
}

std::optional<std::string_view> bool_value_normalise(std::string_view value) {
    const std::optional<bool> truth = bool_word_parse(value);
    if (!truth) return std::nullopt;
    return *truth ? "YES" : "NO";
}

std::optional<std::string_view> num_value_normalise(std::string_view value) {
    const std::string_view number = trim_leading_blanks(value);
    if (number.empty() || !is_digit(number.front())) return std::nullopt;
    if (!number_parse(number, {.suffixes = true, .strict = true})) return std::nullopt;
    return value;
}

}  // namespace qv
