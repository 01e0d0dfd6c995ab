#include "parameters/conn_string.h"

#include "parameters/conn_keywords.h"
#include "parameters/data_source.h"
#include "parameters/encryption_spec.h"
#include "utils/os/ansi_text.h"
#include "utils/os/environment.h"

namespace qv {
namespace {

using enum conn_keyword;

constexpr size_t sqlconnect_size = 255;
constexpr size_t max_base_name = 255;

parse_result conn_parms_parse_keywords(std::string_view text, a_keyword_set& set) {
    return keyword_set_parse(text, set, conn_keyword_table());
}

parse_result conn_parms_parse_positional(std::string_view text, a_keyword_set& set) {
    set = a_keyword_set{conn_keyword_count};
    if (text.empty()) return parse_result::ok;
    set.mark_positional();

    std::string_view rest = text;
    for (const conn_keyword keyword : {UserID, Password, DatabaseFile, ConnectionName}) {
        if (keyword != UserID && !rest.empty()) rest.remove_prefix(1);
        const std::string_view field = rest.substr(0, rest.find(','));
        rest.remove_prefix(field.size());
        if (field.empty()) continue;
        set.set(keyword, field);
        if (keyword == DatabaseFile) set.set(ServerName, database_file_base_name(field).substr(0, max_base_name));
    }
    if (rest.empty()) return parse_result::ok;
    set.set_error_text(rest);
    return parse_result::bad_value;
}

bool belongs_to_user(conn_keyword keyword) {
    return keyword == UserID || keyword == Password || keyword == EncryptedPassword;
}

// A user and the passwords move together or not at all, so that no user is sent another's password.
void conn_parms_merge(a_keyword_set& target, const a_keyword_set& source) {
    const bool take_user = !target.get(UserID) && source.get(UserID);
    for (const conn_keyword keyword : all_conn_keywords) {
        if (belongs_to_user(keyword) ? take_user : !target.get(keyword)) target.set(keyword, source.get(keyword));
    }
}

parse_result merge_if_read(a_keyword_set& target, const a_keyword_set& source, parse_result read_result) {
    if (read_result == parse_result::ok) {
        conn_parms_merge(target, source);
    } else {
        target.set_error_text(source.error_text());
    }
    return read_result;
}

parse_result sqlconnect_merge(a_keyword_set& set) {
    if (equal_ignoring_case(set.get(IgnoreSQLCONNECT).value_or(""), "YES")) return parse_result::ok;
    const std::optional<std::string> text = env_get("SQLCONNECT", sqlconnect_size);
    if (!text) return parse_result::ok;
    a_keyword_set values;
    return merge_if_read(set, values, conn_parms_parse_keywords(*text, values));
}

parse_result conn_parms_read_dsn(a_keyword_set& set) {
    a_keyword_set values;
    if (const auto name = set.get(DataSourceName)) {
        return merge_if_read(set, values, dsn_read_parms(*name, data_source_kind::odbc, values));
    }
    if (const auto name = set.get(FileDataSourceName)) {
        return merge_if_read(set, values, dsn_read_parms(*name, data_source_kind::file, values));
    }
    return parse_result::ok;
}

parse_result check_encryption(a_keyword_set& set) {
    const std::optional<std::string_view> given = set.get(Encryption);
    if (!given) return parse_result::ok;
    std::string value{*given};
    const parse_result result = encryption_option_check(value);
    if (result == parse_result::ok) {
        set.set(Encryption, value);
    } else {
        set.set_error_text(value);
    }
    return result;
}

}  // namespace

parse_result conn_parms_parse_basic(std::string_view text, a_keyword_set& set) {
    if (text.find_first_of("=#") == std::string_view::npos) return conn_parms_parse_positional(text, set);
    return conn_parms_parse_keywords(text, set);
}

parse_result conn_parms_parse_full(std::string_view text, a_keyword_set& set) {
    parse_result result = conn_parms_parse_basic(text, set);
    for (const auto next_step : {sqlconnect_merge, conn_parms_read_dsn, check_encryption}) {
        if (result == parse_result::ok) result = next_step(set);
    }
    return result;
}

std::string_view database_file_base_name(std::string_view path) {
    constexpr std::string_view separators = "\\/:@";
    std::string_view name = path;
    for (std::string_view rest = path; !rest.empty(); rest.remove_prefix(ansi_char_length(rest))) {
        if (separators.find(rest.front()) != std::string_view::npos) name = rest.substr(1);
    }
    return name.substr(0, name.find('.'));
}

}  // namespace qv
