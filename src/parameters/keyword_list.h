// The text form of a keyword set: "keyword=value" pairs with semicolons between them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "parameters/keyword_set.h"

namespace qv {

enum class parse_result : uint8_t {
    ok = 0,
    out_of_memory = 1,
    missing_equals = 2,
    missing_quote = 3,
    unknown_keyword = 4,
    unbalanced_bracket = 5,
    bad_value = 6,
    data_source_unreadable = 8,
    data_source_not_found = 9,
};

// Adds the pairs of `text` to a set that has a slot for each row of the table. The last occurrence of a keyword wins
// and an empty value changes nothing. A failure leaves the offending text in the set's error text.
[[nodiscard]] parse_result keyword_list_parse(std::string_view text, a_keyword_set& set, keyword_table table);

// As keyword_list_parse, into a set that is first made empty and sized for the table.
[[nodiscard]] parse_result keyword_set_parse(std::string_view text, a_keyword_set& set, keyword_table table);

// Takes a keyword and its "=" or "#" off the front of `rest`; nothing when neither follows.
[[nodiscard]] std::optional<std::string_view> conn_string_next_keyword(std::string_view& rest);

// Takes a value, quoted or not, and its ";" off the front of `rest`.
[[nodiscard]] parse_result conn_string_next_value(std::string_view& rest, std::string& value, value_syntax syntax);

enum class secrets : bool { shown, masked };

// The values in the table's order, under their short names. With secrets shown it parses back to the same values.
[[nodiscard]] std::string keyword_set_build_string(const a_keyword_set& set, keyword_table table, secrets mode);

// Appends "key=value", after a ";" unless it is the first pair. A pair without a value is left out.
void conn_string_append_pair(std::string& text, std::string_view key, std::optional<std::string_view> value);

// Appends a value, between apostrophes when the parser would otherwise misread it.
void conn_string_append_value(std::string& text, std::string_view value);

}  // namespace qv
