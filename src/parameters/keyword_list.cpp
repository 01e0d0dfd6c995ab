#include "parameters/keyword_list.h"

#include <algorithm>
#include <array>

#include "parameters/option_list.h"
#include "utils/os/ansi_text.h"
#include "utils/strings.h"

namespace qv {
namespace {

constexpr size_t npos = std::string_view::npos;
constexpr char separator = ';';

// Unlike the blanks before a keyword or value, line breaks after it belong to it.
std::string_view trim_spaces_and_tabs(std::string_view text) {
    return text.substr(0, text.find_last_not_of(" \t") + 1);
}

std::string_view skip_separators(std::string_view text) {
    while (!text.empty() && (is_blank(text.front()) || text.front() == separator)) text.remove_prefix(1);
    return text;
}

// Moves past the separator at `position`, or to the end when the text ends there.
void skip_past(std::string_view& rest, size_t position) {
    rest.remove_prefix(std::min(position + 1, rest.size()));
}

// Only brackets of the kind at `opening` count.
size_t find_balancing_bracket(std::string_view text, size_t opening) {
    const char open = text[opening];
    size_t depth = 0;
    for (size_t at = opening; at < text.size(); ++at) {
        if (text[at] == open) ++depth;
        if (text[at] == closing_bracket(open) && --depth == 0) return at;
    }
    return npos;
}

std::optional<size_t> nested_value_end(std::string_view text) {
    size_t at = 0;
    for (; at < text.size() && text[at] != separator; ++at) {
        if (is_opening_bracket(text[at])) at = find_balancing_bracket(text, at);
        if (at == npos) return std::nullopt;
    }
    return at;
}

// The length of a leading server switch that takes an option list, with the blanks after it; 0 for any other text.
size_t list_switch_length(std::string_view text) {
    static constexpr std::array<std::string_view, 3> switches{"-xs", "-x", "-ec"};
    for (const std::string_view name : switches) {
        if (starts_with_ignoring_case(text, name)) {
            return text.size() - trim_leading_blanks(text.substr(name.size())).size();
        }
    }
    return 0;
}

std::optional<size_t> startline_value_end(std::string_view text) {
    bool in_option_list = false;
    size_t at = 0;
    while (at < text.size() && text[at] != separator) {
        if (const size_t length = list_switch_length(text.substr(at)); length != 0) {
            in_option_list = true;
            at += length;
            continue;
        }
        if (text[at] == ' ') in_option_list = false;
        if (in_option_list && is_opening_bracket(text[at])) at = text.find(closing_bracket(text[at]), at);
        if (at == npos) return std::nullopt;
        ++at;
    }
    return at;
}

std::optional<size_t> unquoted_value_end(std::string_view text, value_syntax syntax) {
    switch (syntax) {
        case value_syntax::nested: return nested_value_end(text);
        case value_syntax::start_line: return startline_value_end(text);
        case value_syntax::plain: break;
    }
    return std::min(text.find(separator), text.size());
}

parse_result take_quoted_value(std::string_view& rest, std::string& value) {
    const char quote = rest.front();
    for (;;) {
        const size_t closing = rest.find(quote, 1);
        if (closing == npos) return parse_result::missing_quote;
        value += rest.substr(1, closing - 1);
        skip_past(rest, closing);
        if (!rest.starts_with(quote)) break;
        value += quote;
    }
    rest = trim_leading_blanks(rest);
    if (!rest.empty() && rest.front() != separator) return parse_result::bad_value;
    skip_past(rest, 0);
    return parse_result::ok;
}

parse_result take_pair(std::string_view& rest, a_keyword_set& set, keyword_table table) {
    const auto fail = [&set](parse_result result, std::string_view offending_text) {
        set.set_error_text(offending_text);
        return result;
    };

    const std::optional<std::string_view> keyword = conn_string_next_keyword(rest);
    if (!keyword) return fail(parse_result::missing_equals, rest);
    const std::optional<size_t> number = keyword_lookup(*keyword, table);
    if (!number) return fail(parse_result::unknown_keyword, *keyword);
    const a_keyword_row& row = table[*number];

    std::string given;
    const parse_result result = conn_string_next_value(rest, given, row.syntax);
    if (result != parse_result::ok) return fail(result, *keyword);
    const std::optional<std::string_view> value = row.normaliser != nullptr ? row.normaliser(given) : given;
    if (!value) return fail(parse_result::bad_value, given);

    if (!value->empty()) set.set(*number, value->substr(0, row.max_length));
    return parse_result::ok;
}

}  // namespace

std::optional<std::string_view> conn_string_next_keyword(std::string_view& rest) {
    const std::string_view text = skip_separators(rest);
    const size_t end = text.find_first_of("=#");
    if (end == npos) return std::nullopt;
    rest = text.substr(end + 1);
    return trim_spaces_and_tabs(text.substr(0, end));
}

parse_result conn_string_next_value(std::string_view& rest, std::string& value, value_syntax syntax) {
    value.clear();
    rest = trim_leading_blanks(rest);
    if (rest.starts_with('\'') || rest.starts_with('"')) return take_quoted_value(rest, value);

    const std::optional<size_t> end = unquoted_value_end(rest, syntax);
    if (!end) return parse_result::unbalanced_bracket;
    value = trim_spaces_and_tabs(rest.substr(0, *end));
    skip_past(rest, *end);
    return parse_result::ok;
}

parse_result keyword_list_parse(std::string_view text, a_keyword_set& set, keyword_table table) {
    std::string_view rest = trim_spaces_and_tabs(text);
    parse_result result = parse_result::ok;
    while (result == parse_result::ok && !skip_separators(rest).empty()) result = take_pair(rest, set, table);
    return result;
}

parse_result keyword_set_parse(std::string_view text, a_keyword_set& set, keyword_table table) {
    set = a_keyword_set{table.size()};
    return keyword_list_parse(text, set, table);
}

std::string keyword_set_build_string(const a_keyword_set& set, keyword_table table, secrets mode) {
    std::string text;
    for (size_t number = 0; number < set.count(); ++number) {
        const a_keyword_row& row = table[number];
        const std::string_view key = row.short_name.empty() ? row.long_name : row.short_name;
        const std::optional<std::string_view> value = set.get(number);
        if (value && mode == secrets::masked && row.mask != nullptr) {
            conn_string_append_pair(text, key, row.mask(*value));
        } else {
            conn_string_append_pair(text, key, value);
        }
    }
    return text;
}

void conn_string_append_pair(std::string& text, std::string_view key, std::optional<std::string_view> value) {
    if (!value) return;
    if (!text.empty()) text += separator;
    text += key;
    text += '=';
    conn_string_append_value(text, *value);
}

// A bracket that is not closed would make the parser run past the value, or fail, unless the value is quoted.
void conn_string_append_value(std::string& text, std::string_view value) {
    constexpr char quote = '\'';
    const bool balanced = nested_value_end(value) && startline_value_end(value);
    if (balanced && value.find_first_of("'\";,= \f\n\r\t\v") == npos) {
        text += value;
        return;
    }
    text += quote;
    for (const char character : value) text.append(character == quote ? 2 : 1, character);
    text += quote;
}

}  // namespace qv
