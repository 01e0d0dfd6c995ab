#include "connect/server_command.h"

#include <array>
#include <charconv>
#include <optional>

#include "parameters/conn_parms.h"
#include "utils/os/ansi_text.h"
#include "utils/path.h"
#include "utils/product_files.h"
#include "utils/strings.h"

namespace qv {
namespace {

using enum conn_keyword;

constexpr size_t npos = std::string_view::npos;
constexpr std::string_view personal_server = "qveng10";
constexpr std::string_view personal_server_file = "qveng10.exe";
constexpr int first_version_with_ha = 9;
constexpr size_t max_name = 255;

// Takes one character off the front. A lead byte without a trail byte comes back as "?", because Windows might
// otherwise join it with a quote or backslash of ours.
std::string_view take_character(std::string_view& rest) {
    const std::array<char, 2> with_any_trail{rest.front(), 'a'};
    const size_t length = ansi_char_length({with_any_trail.data(), with_any_trail.size()});
    const bool broken = length > rest.size() || (length > 1 && rest[1] == '"');
    const std::string_view character = broken ? "?" : rest.substr(0, length);
    rest.remove_prefix(character.size());
    return character;
}

// One argument that the program receives as exactly `value`: backslashes count double where a quote follows them.
std::string quote_argument(std::string_view value) {
    std::string argument = "\"";
    size_t backslashes = 0;
    while (!value.empty()) {
        const std::string_view character = take_character(value);
        if (character == "\"") argument.append(backslashes + 1, '\\');
        backslashes = character == "\\" ? backslashes + 1 : 0;
        argument += character;
    }
    return argument.append(backslashes, '\\') + '"';
}

bool is_one_quoted_argument(std::string_view text) {
    if (!text.starts_with('"')) return false;
    text.remove_prefix(1);
    bool escaped = false;
    while (!text.empty()) {
        const char first_byte = text.front();
        const std::string_view character = take_character(text);
        if (character.front() != first_byte) return false;
        if (character == "\"" && !escaped) return text.empty();
        escaped = character == "\\" && !escaped;
    }
    return false;
}

std::string name_argument(std::string_view name) {
    return is_one_quoted_argument(name) ? std::string{name} : quote_argument(name);
}

// Spells the path so that it cannot be taken for a switch.
std::string file_argument(std::string_view path) {
    std::string argument = name_argument(path);
    if (argument.starts_with("\"-")) argument.insert(1, ".\\");
    if (argument.starts_with("\"/")) argument[1] = '\\';
    return argument;
}

// Only a name switch within a leading run of one-letter switches is seen.
bool i_cs_SwitchesHaveName(std::string_view switches) {
    for (;; switches.remove_prefix(2)) {
        switches = trim_leading_blanks(switches);
        if (switches.size() < 2 || (switches[0] != '-' && switches[0] != '/')) return false;
        if (switches[1] == 'n') return true;
    }
}

std::string_view name_of_file(const a_conn_parm_set& parms) {
    return path_base_name(conn_parm_text(parms, DatabaseFile)).substr(0, max_name);
}

bool passes_database_name(const a_conn_parm_set& parms) {
    return conn_parm_is_set(parms, DatabaseFile) && conn_parm_is_set(parms, DatabaseName) &&
           !i_cs_SwitchesHaveName(conn_parm_text(parms, DatabaseSwitches));
}

// The version in the name of a server program, or 0.
int server_version_in(std::string_view line) {
    for (const std::string_view program : {"qveng", "qvsrv"}) {
        const size_t found = line.find(program);
        if (found == npos) continue;
        int version = 0;
        std::from_chars(line.data() + found + program.size(), line.data() + line.size(), version);
        return version;
    }
    return 0;
}

struct server_program {
    std::string text;
    bool knows_ha = true;
    bool names_server = false;
};

server_program from_start_line(std::string line) {
    constexpr std::string_view placeholder = "%d";
    if (const size_t found = line.find(placeholder); found != npos) line.erase(found, placeholder.size());
    return {.text = line,
            .knows_ha = server_version_in(line) >= first_version_with_ha,
            .names_server = line.find("-n") != npos};
}

std::string database_arguments(const a_conn_parm_set& parms) {
    std::string line = " " + file_argument(conn_parm_text(parms, DatabaseFile));
    if (const auto key = conn_parm_get(parms, DatabaseKey)) line += " -ek " + quote_argument(*key);
    if (const auto switches = conn_parm_get(parms, DatabaseSwitches)) line += " " + std::string{*switches};
    if (passes_database_name(parms)) line += " -n " + name_argument(conn_parm_text(parms, DatabaseName));
    return line;
}

std::string command_line(const server_program& program, const a_conn_parm_set& parms, bool suppress_ha) {
    const bool has_file = conn_parm_is_set(parms, DatabaseFile);
    std::string line = program.text;
    if (has_file && program.knows_ha && !suppress_ha) line += " -ha";
    if (conn_parm_get_bool(parms, AutoStop)) line += " -ga";
    if (conn_parm_is_set(parms, ServerName) && !program.names_server) {
        line += " -n " + name_argument(conn_parm_text(parms, ServerName));
    }
    if (has_file) line += database_arguments(parms);
    return line;
}

}  // namespace

std::vector<std::string> server_command_lines(const a_conn_parm_set& parms, bool suppress_ha) {
    if (const auto start_line = conn_parm_get(parms, StartLine)) {
        return {command_line(from_start_line(std::string{*start_line}), parms, suppress_ha)};
    }
    std::vector lines{command_line({.text = std::string{personal_server}}, parms, suppress_ha)};
    if (const std::optional<std::string> path = product_file_find(personal_server_file)) {
        lines.push_back(command_line({.text = quote_argument(*path)}, parms, suppress_ha));
    }
    return lines;
}

std::string_view database_name_of(const a_conn_parm_set& parms) {
    return conn_parm_get(parms, DatabaseName).value_or(name_of_file(parms));
}

std::string_view started_server_name(const a_conn_parm_set& parms) {
    if (const auto name = conn_parm_get(parms, ServerName); name && !name->empty()) return name->substr(0, max_name);
    return passes_database_name(parms) ? conn_parm_text(parms, DatabaseName).substr(0, max_name) : name_of_file(parms);
}

}  // namespace qv
