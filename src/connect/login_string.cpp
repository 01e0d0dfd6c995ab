/*
 * Builds the list of key and value pairs that a login sends, and shortens server names for SPX
 * links. What goes into the list depends on the server's version, on which parameters are set and
 * on whether the TCP/IP link options switch off the check of the server's name.
 */
#include "connect/login_string.h"

#include <optional>
#include <string_view>

#include "connect/app_info.h"
#include "parameters/conn_parms.h"
#include "parameters/option_list.h"
#include "parameters/text_search.h"
#include "request/client_connection.h"
#include "request/client_state.h"
#include "utils/os/ansi_text.h"
#include "utils/strings.h"
#include "utils/value_words.h"

namespace qv {
namespace {

using enum conn_keyword;

constexpr uint8_t first_server_with_dbf = 10;
constexpr size_t max_spx_server_name = 32;

// A letter is recognised by having two cases: `a` and `A` differ, while `3` or `=` stays the same.
bool is_blank_or_letter(char character) {
    return is_blank(character) || ascii_upper(character) != ascii_lower(character);
}

// The text from the value on, given the text from inside a parameter's name on; empty when no value follows.
std::string_view value_after_name(std::string_view text) {
    while (!text.empty() && is_blank_or_letter(text.front())) text.remove_prefix(1);
    // From `verify=no` the loop above removes `verify` and the result is `no`. In `verify;x` it
    // stops at the semicolon, so there is no value.
    if (!text.starts_with('=') && !text.starts_with('#')) return {};
    return trim_leading_blanks(text.substr(1));
}

// A caller who switches off the TCP/IP link's check of the server's name does not want the server to check it either.
bool i_cs_SendServerName(const a_conn_parm_set& parms, LocaleCache& locale) {
    // CommLinks that cannot be parsed count as no links at all, and the server name is sent.
    const option_list links = option_list_parse(conn_parm_text(parms, CommLinks)).value_or(option_list{});
    for (const auto& [name, options] : links) {
        if (!options || !(equal_ignoring_case(name, "TCPIP") || equal_ignoring_case(name, "TCP"))) continue;
        // Only the start of the option's name is searched for, so longer names that contain
        // `verify` match as well; value_after_name() skips their remaining letters.
        const std::optional<size_t> found = str_find_nocase(*options, "verify", locale);
        if (!found) continue;
        const std::string_view value = value_after_name(std::string_view{*options}.substr(*found));
        // A missing value ends the whole search, and later links are not looked at.
        if (value.empty()) break;
        // The value runs on to the end of the link's options, hence the match by prefix. A word
        // that is not recognised counts as true, and the search goes on with the next link.
        if (!bool_word_parse(value, word_match::prefix).value_or(true)) return false;
    }
    return true;
}

void append_database(std::string& text, const a_conn_parm_set& parms, const a_server_version& server) {
    if (server.major >= first_server_with_dbf) {
        conn_string_append_pair(text, "DBN", conn_parm_get(parms, DatabaseName));
        conn_string_append_pair(text, "DBF", conn_parm_get(parms, DatabaseFile));
    } else if (conn_parm_is_set(parms, DatabaseName) || conn_parm_is_set(parms, DatabaseFile)) {
        std::string both{conn_parm_text(parms, DatabaseName)};
        conn_string_append_pair(text, "DBN", both.append("@").append(conn_parm_text(parms, DatabaseFile)));
    }
}

}  // namespace

std::string i_cs_BuildLoginString(const c_client_connection& connection, const a_conn_parm_set& parms) {
    std::string text;
    const auto add = [&](std::string_view key, conn_keyword keyword) {
        conn_string_append_pair(text, key, conn_parm_get(parms, keyword));
    };
    append_database(text, parms, connection.server_version);
    add("UID", UserID);
    add("PWD", Password);
    // Leaving out ENG is what keeps the server from comparing the name with its own.
    if (i_cs_SendServerName(parms, connection.client.locale)) add("ENG", ServerName);
    add("CON", ConnectionName);
    conn_string_append_pair(text, "APP", build_app_info(connection.client, conn_parm_text(parms, AppInfo)));
    add("DBS", DatabaseSwitches);
    add("AUTOSTOP", AutoStop);
    // The parameter may name a library on the client, so the server is sent a fixed YES instead of
    // its value.
    if (conn_parm_is_true(parms, Kerberos)) conn_string_append_pair(text, "KERBEROS", "YES");
    // The key is sent only along with a database file; without one, a DatabaseKey that is set is
    // left out.
    if (conn_parm_is_set(parms, DatabaseFile)) add("DBKEY", DatabaseKey);
    return text;
}

void i_cs_TrimSpxServerName(a_conn_parm_set& parms) {
    const std::optional<std::string_view> name = conn_parm_get(parms, ServerName);
    // Only the beginning of CommLinks is compared, so SPX listed after another link does not
    // count. A name of 40 characters is cut to its first 32, and a shorter one keeps its value.
    if (name && starts_with_ignoring_case(conn_parm_text(parms, CommLinks), "SPX")) {
        conn_parm_set(parms, ServerName, name->substr(0, max_spx_server_name));
    }
}

}  // namespace qv
