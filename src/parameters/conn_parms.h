// The connection parameters of one connect, ping, start or stop. A set is used by one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "parameters/conn_keywords.h"
#include "parameters/keyword_list.h"
#include "parameters/keyword_set.h"

namespace qv {

struct a_conn_parm_set {
    // Booleans and numbers have their initial values; text keywords are unset.
    a_conn_parm_set();

    a_keyword_set keywords;

    // The value of each boolean and numeric keyword. A parse unsets the keywords that it does not meet but leaves
    // their shadows, which is how they get their defaults.
    std::array<int32_t, conn_keyword_count> shadows{};
};

enum class parse_sources : bool {
    text_only,
    all,  // the text, then SQLCONNECT, then a data source
};

// Fills a fresh set from a connection string. After a failure only the set's error text is of use.
[[nodiscard]] parse_result conn_parms_parse(a_conn_parm_set& parms, std::string_view text,
                                            parse_sources sources = parse_sources::all);

// Gives every keyword its initial value.
void conn_parms_reset(a_conn_parm_set& parms);

// The keyword's text, which is followed by a zero byte and lasts until the keyword is set again.
[[nodiscard]] std::optional<std::string_view> conn_parm_get(const a_conn_parm_set& parms, conn_keyword keyword);

// As conn_parm_get, but empty when the keyword is unset.
[[nodiscard]] std::string_view conn_parm_text(const a_conn_parm_set& parms, conn_keyword keyword);

// Whether the keyword has a text that is not empty.
[[nodiscard]] bool conn_parm_is_set(const a_conn_parm_set& parms, conn_keyword keyword);

// For text keywords; std::nullopt unsets. A boolean or a number becomes false or 0, whatever the text.
void conn_parm_set(a_conn_parm_set& parms, conn_keyword keyword, std::optional<std::string_view> text);

// A keyword of another kind reads as false or 0 and is left alone by the setters.
[[nodiscard]] bool conn_parm_get_bool(const a_conn_parm_set& parms, conn_keyword keyword);
[[nodiscard]] int32_t conn_parm_get_num(const a_conn_parm_set& parms, conn_keyword keyword);
void conn_parm_set_bool(a_conn_parm_set& parms, conn_keyword keyword, bool value);
void conn_parm_set_num(a_conn_parm_set& parms, conn_keyword keyword, int32_t value);

// For a keyword that takes either a boolean word or a name: any name switches it on, and conn_parm_get_non_bool
// gives that name.
[[nodiscard]] bool conn_parm_is_true(const a_conn_parm_set& parms, conn_keyword keyword);
[[nodiscard]] std::optional<std::string_view> conn_parm_get_non_bool(const a_conn_parm_set& parms,
                                                                     conn_keyword keyword);

[[nodiscard]] bool conn_parms_positional_used(const a_conn_parm_set& parms);

// The set as a connection string. Only the masked form may be logged.
[[nodiscard]] std::string conn_parms_build_string(const a_conn_parm_set& parms, secrets mode);

// The unmasked form, for a server.
[[nodiscard]] std::string conn_parms_to_string(const a_conn_parm_set& parms);

}  // namespace qv
