#include "parameters/secrets.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "parameters/keyword_list.h"
#include "parameters/option_list.h"
#include "utils/deployment.h"
#include "utils/number_text.h"
#include "utils/os/ansi_text.h"
#include "utils/strings.h"

namespace qv {
namespace {

constexpr std::string_view asterisks = "********";

std::optional<uint8_t> parse_hex_byte(std::string_view digits) {
    uint8_t value = 0;
    const char* const end = digits.data() + digits.size();
    if (std::from_chars(digits.data(), end, value, hexadecimal_radix).ptr != end) return std::nullopt;
    return value;
}

bool word_begins_after(std::string_view text) {
    return text.empty() || is_blank(text.back()) ||
           std::string_view{";,({'\""}.find(text.back()) != std::string_view::npos;
}

// Replaces what follows each `marker`, in any case, that begins a word. `find_secret` is given the text after a marker
// and answers with the part of it to hide.
template <class FindSecret>
std::string mask_after(std::string_view marker, std::string_view text, FindSecret find_secret) {
    std::string masked;
    while (!text.empty()) {
        if (!word_begins_after(masked) || !starts_with_ignoring_case(text, marker)) {
            masked += text.front();
            text.remove_prefix(1);
            continue;
        }
        const std::string_view secret = find_secret(text.substr(marker.size()));
        const auto start = static_cast<size_t>(secret.data() - text.data());
        masked += text.substr(0, start);
        if (!secret.empty()) masked += asterisks;
        text.remove_prefix(start + secret.size());
    }
    return masked;
}

// The value after a keyword. One that does not parse has no known end, so then it is all the rest.
std::string_view find_keyword_value(std::string_view text) {
    std::string_view rest = text;
    if (conn_string_next_keyword(rest) != "") return text.substr(0, 0);
    const std::string_view from_value = rest;
    std::string value;
    if (conn_string_next_value(rest, value, value_syntax::plain) != parse_result::ok) return from_value;

    std::string_view written = from_value.substr(0, from_value.size() - rest.size());
    if (written.ends_with(';')) written.remove_suffix(1);
    return written;
}

// The command-line argument after a switch, which may itself have been quoted.
std::string_view find_switch_argument(std::string_view text) {
    if (text.size() > 1 && text[0] == '"' && is_blank(text[1])) text.remove_prefix(1);
    text = trim_leading_blanks(text);
    bool quoted = false;
    size_t end = 0;
    for (; end < text.size() && (quoted || !is_blank(text[end])); ++end) {
        if (text[end] == '"') quoted = !quoted;
        if (text.substr(end).starts_with("\\\"") || text.substr(end).starts_with("\\\\")) ++end;
    }
    return text.substr(0, end);
}

std::string mask_passwords_in(std::string_view text) {
    return mask_after("certificate_password", text, find_keyword_value);
}

}  // namespace

std::optional<std::string> encrypted_password_decode(std::string_view text) {
    constexpr size_t digits_per_byte = 2;
    constexpr const auto& table = deployment::encrypted_password_table;
    if (text.empty() || text.size() % digits_per_byte != 0) return std::nullopt;

    std::string password;
    uint8_t previous = 0;
    for (; !text.empty(); text.remove_prefix(digits_per_byte)) {
        const std::optional<uint8_t> coded = parse_hex_byte(text.substr(0, digits_per_byte));
        if (!coded) return std::nullopt;
        password += static_cast<char>(*coded ^ previous ^ table[password.size() % table.size()]);
        previous = *coded;
    }
    password.resize(std::min(password.find('\0'), password.size()));
    return password;
}

std::string mask_whole_value(std::string_view /*value*/) {
    return std::string{asterisks};
}

std::string mask_certificate_passwords(std::string_view options) {
    // Item by item where possible, so that the last value of an item ends at its closing bracket.
    std::optional<option_list> items = option_list_parse(options);
    if (!items) return mask_passwords_in(options);
    for (option_item& item : *items) {
        if (item.options) item.options = mask_passwords_in(*item.options);
    }
    return option_list_build(*items);
}

std::string mask_server_switches(std::string_view switches) {
    std::string masked{switches};
    for (const std::string_view key_switch : {"-ek", "/ek"}) {
        masked = mask_after(key_switch, masked, find_switch_argument);
    }
    return mask_passwords_in(masked);
}

}  // namespace qv
