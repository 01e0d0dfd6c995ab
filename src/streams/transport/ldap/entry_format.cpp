#include "streams/transport/ldap/entry_format.h"

#include <charconv>
#include <tuple>

#include "streams/app_connect.h"
#include "utils/number_text.h"
#include "utils/strings.h"

namespace qv {
namespace {

constexpr std::string_view container_name = "OU=OrlimarTWL";
constexpr std::string_view server_name_prefix = "CN=";
constexpr std::string_view description_mark = "Tarnwell Server";

constexpr char escape = '\\';
constexpr size_t escape_digits = 2;

bool is_one_of(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}

std::string hex_escaped(char c) {
    const auto byte = static_cast<uint8_t>(c);
    std::string text{escape};
    if (byte < hexadecimal_radix) text += '0';
    return text.append(uint32_to_text(byte, hexadecimal_radix).view());
}

// RFC 4515.
std::string as_assertion_value(std::string_view text) {
    std::string value;
    for (const char c : text) value += c == '\0' || is_one_of(c, "*()\\") ? hex_escaped(c) : std::string{c};
    return value;
}

// RFC 4514. Control characters are escaped too, because directories take some of them for separators or padding.
std::string as_dn_value(std::string_view text) {
    std::string value;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool special_here = (i == 0 && is_one_of(c, " #")) || (i + 1 == text.size() && c == ' ');
        if (special_here || is_one_of(c, "\"+,;<=>\\")) value += escape;
        value += static_cast<uint8_t>(c) < ' ' ? hex_escaped(c) : std::string{c};
    }
    return value;
}

// Takes what follows a backslash off the front of the text: two hexadecimal digits, or the character itself.
std::optional<char> take_escaped(std::string_view& text) {
    if (text.empty()) return std::nullopt;
    const std::string_view digits = text.substr(0, escape_digits);
    uint8_t byte = 0;
    const char* const end = std::from_chars(digits.data(), digits.data() + digits.size(), byte, hexadecimal_radix).ptr;
    const bool hexadecimal = end - digits.data() == escape_digits;
    text.remove_prefix(hexadecimal ? escape_digits : 1);
    return hexadecimal ? static_cast<char>(byte) : digits.front();
}

int64_t second_of_day(int64_t hour, int64_t minute, int64_t second) {
    constexpr int64_t sixty = 60;
    return (hour * sixty + minute) * sixty + second;
}

}  // namespace

std::string ldap_server_description() {
    return std::string{description_mark}.append(" Database Engine Version ").append(client_version_text);
}

std::string ldap_container_dn(const std::optional<std::string>& base_dn) {
    return std::string{container_name} + (base_dn && !base_dn->empty() ? ',' + *base_dn : "");
}

std::string ldap_container_filter() {
    return '(' + std::string{container_name} + ')';
}

std::string ldap_server_dn(std::string_view name, std::string_view container_dn) {
    return std::string{server_name_prefix}.append(as_dn_value(name)).append(",").append(container_dn);
}

std::string ldap_server_filter(std::optional<std::string_view> name) {
    const auto is = [](std::string attribute, std::string_view value) {
        return '(' + attribute.append("=").append(value) + ')';
    };
    using namespace ldap_attribute;
    return "(&(|" + is(object_class, ldap_server_class) + is(object_class, active_directory_server_class) + ')' +
           is(description, '*' + std::string{description_mark} + '*') +
           is(common_name, name ? as_assertion_value(*name) : "*") + ')';
}

std::optional<std::string> ldap_server_name_of(std::string_view dn) {
    if (!ascii_equal_ignoring_case(dn.substr(0, server_name_prefix.size()), server_name_prefix)) return std::nullopt;
    dn.remove_prefix(server_name_prefix.size());

    std::string name;
    while (!dn.empty() && dn.front() != ',') {
        std::optional<char> c = dn.front();
        dn.remove_prefix(1);
        if (c == escape) c = take_escaped(dn);
        if (!c) return std::nullopt;
        name += *c;
    }
    return name;
}

std::optional<std::string_view> ldap_staleness_stamp(std::span<const std::string> modified,
                                                     std::span<const std::string> created) {
    for (const std::span<const std::string> stamps : {modified, created}) {
        if (!stamps.empty() && stamps.front().size() >= ldap_stamp_length) return stamps.front();
    }
    return std::nullopt;
}

bool ldap_stamp_is_stale(std::string_view stamp, uint32_t timeout_seconds, const DateTime& utc_now) {
    if (timeout_seconds == 0) return false;
    const auto take_field = [&stamp](size_t digits) {
        int value = 0;
        for (const char digit : stamp.substr(0, digits)) value = value * decimal_radix + (digit - '0');
        stamp.remove_prefix(digits);
        return value;
    };
    const std::tuple<int, int, int> date{take_field(4), take_field(2), take_field(2)};
    const std::tuple<int, int, int> time{take_field(2), take_field(2), take_field(2)};

    const std::tuple<int, int, int> today{utc_now.year, utc_now.month + 1, utc_now.day};
    if (date != today) return date < today;
    const int64_t age = second_of_day(utc_now.hour, utc_now.minute, utc_now.second) - std::apply(second_of_day, time);
    return age >= timeout_seconds;
}

}  // namespace qv
