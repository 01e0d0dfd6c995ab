#include "parameters/conn_parms.h"

#include <algorithm>

#include "parameters/conn_string.h"
#include "utils/flags.h"
#include "utils/number_text.h"
#include "utils/value_words.h"

namespace qv {
namespace {

bool is_kind(conn_keyword keyword, value_kind kind) {
    return conn_keyword_row(keyword).kind == kind;
}

// Sets a boolean or a number, and leaves a text keyword alone.
void set_typed(a_conn_parm_set& parms, conn_keyword keyword, int32_t value) {
    conn_parm_set_bool(parms, keyword, value != 0);
    conn_parm_set_num(parms, keyword, value);
}

// A data source may hold any text; one that is no boolean word leaves the default in force.
void conn_parm_check_bool(a_conn_parm_set& parms, conn_keyword keyword) {
    if (const std::optional<bool> truth = bool_word_parse(conn_parm_text(parms, keyword))) {
        parms.shadows[to_underlying(keyword)] = *truth ? 1 : 0;
    }
}

uint64_t move_into_range(uint64_t value, const number_rules& rules) {
    if (value == 0 && rules.zero_allowed) return 0;
    return std::clamp<uint64_t>(value, rules.minimum, rules.maximum);
}

bool conn_parm_check_num(a_conn_parm_set& parms, conn_keyword keyword) {
    const std::string_view text = conn_parm_text(parms, keyword);
    if (text.empty()) return true;

    const number_rules& rules = conn_keyword_row(keyword).rules;
    const std::optional<ParsedNumber> given = number_parse(text, {.suffixes = rules.suffixes, .strict = true});
    if (!given) {
        parms.keywords.set_error_text(text);
        return false;
    }

    const uint64_t value = move_into_range(given->value, rules);
    if (keyword == conn_keyword::PrefetchBuffer && value == given->value) {
        // The text stays, because a small number counts in kilobytes only when it has no suffix.
        parms.shadows[to_underlying(keyword)] = static_cast<int32_t>(value);
    } else {
        conn_parm_set_num(parms, keyword, static_cast<int32_t>(value));
    }
    return true;
}

}  // namespace

a_conn_parm_set::a_conn_parm_set() {
    conn_parms_reset(*this);
}

void conn_parms_reset(a_conn_parm_set& parms) {
    parms.keywords = a_keyword_set{conn_keyword_count};
    for (const conn_keyword keyword : all_conn_keywords) set_typed(parms, keyword, conn_keyword_row(keyword).initial);
}

parse_result conn_parms_parse(a_conn_parm_set& parms, std::string_view text, parse_sources sources) {
    const parse_result result = sources == parse_sources::all ? conn_parms_parse_full(text, parms.keywords)
                                                              : conn_parms_parse_basic(text, parms.keywords);
    if (result != parse_result::ok) return result;

    for (const conn_keyword keyword : all_conn_keywords) {
        if (is_kind(keyword, value_kind::boolean)) conn_parm_check_bool(parms, keyword);
        if (is_kind(keyword, value_kind::number) && !conn_parm_check_num(parms, keyword)) {
            return parse_result::bad_value;
        }
    }
    return parse_result::ok;
}

std::optional<std::string_view> conn_parm_get(const a_conn_parm_set& parms, conn_keyword keyword) {
    return parms.keywords.get(keyword);
}

std::string_view conn_parm_text(const a_conn_parm_set& parms, conn_keyword keyword) {
    return conn_parm_get(parms, keyword).value_or("");
}

bool conn_parm_is_set(const a_conn_parm_set& parms, conn_keyword keyword) {
    return !conn_parm_text(parms, keyword).empty();
}

void conn_parm_set(a_conn_parm_set& parms, conn_keyword keyword, std::optional<std::string_view> text) {
    parms.keywords.set(keyword, text);
    set_typed(parms, keyword, 0);
}

bool conn_parm_get_bool(const a_conn_parm_set& parms, conn_keyword keyword) {
    return is_kind(keyword, value_kind::boolean) && parms.shadows[to_underlying(keyword)] != 0;
}

int32_t conn_parm_get_num(const a_conn_parm_set& parms, conn_keyword keyword) {
    return is_kind(keyword, value_kind::number) ? parms.shadows[to_underlying(keyword)] : 0;
}

void conn_parm_set_bool(a_conn_parm_set& parms, conn_keyword keyword, bool value) {
    if (!is_kind(keyword, value_kind::boolean)) return;
    parms.keywords.set(keyword, value ? "TRUE" : "FALSE");
    parms.shadows[to_underlying(keyword)] = value ? 1 : 0;
}

void conn_parm_set_num(a_conn_parm_set& parms, conn_keyword keyword, int32_t value) {
    if (!is_kind(keyword, value_kind::number)) return;
    parms.keywords.set(keyword, int32_to_text(value).view());
    parms.shadows[to_underlying(keyword)] = value;
}

bool conn_parm_is_true(const a_conn_parm_set& parms, conn_keyword keyword) {
    if (!conn_parm_is_set(parms, keyword)) return false;
    if (is_kind(keyword, value_kind::boolean) && !conn_parm_get_bool(parms, keyword)) return false;
    return bool_word_parse(conn_parm_text(parms, keyword)).value_or(true);
}

std::optional<std::string_view> conn_parm_get_non_bool(const a_conn_parm_set& parms, conn_keyword keyword) {
    if (bool_word_parse(conn_parm_text(parms, keyword)).has_value()) return std::nullopt;
    return conn_parm_get(parms, keyword);
}

bool conn_parms_positional_used(const a_conn_parm_set& parms) {
    return parms.keywords.positional();
}

std::string conn_parms_build_string(const a_conn_parm_set& parms, secrets mode) {
    return keyword_set_build_string(parms.keywords, conn_keyword_table(), mode);
}

std::string conn_parms_to_string(const a_conn_parm_set& parms) {
    return conn_parms_build_string(parms, secrets::shown);
}

}  // namespace qv
