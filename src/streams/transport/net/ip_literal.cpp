#include "streams/transport/net/ip_literal.h"

#include <algorithm>
#include <charconv>

#include "utils/strings.h"

namespace qv {
namespace {

constexpr size_t npos = std::string_view::npos;
constexpr ptrdiff_t ipv4_dots = 3;
constexpr size_t max_port_digits = 5;
constexpr int full_ipv6_colons = 7;
constexpr size_t max_group_digits = 4;

bool is_hex_digit(char c) {
    return is_digit(c) || (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'f');
}

// Nothing but decimal digits, perhaps none at all, whose value fits a T.
template <class T>
bool is_number_of(std::string_view digits) {
    T value = 0;
    return std::ranges::all_of(digits, is_digit) &&
           std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc::result_out_of_range;
}

bool is_dotted_quad(std::string_view text) {
    if (std::ranges::count(text, '.') != ipv4_dots) return false;
    for (size_t dot = text.find('.'); dot != npos; dot = text.find('.')) {
        if (!is_number_of<uint8_t>(text.substr(0, dot))) return false;
        text.remove_prefix(dot + 1);
    }
    return is_number_of<uint8_t>(text);
}

bool is_hex_group(std::string_view group) {
    return group.size() <= max_group_digits && std::ranges::all_of(group, is_hex_digit);
}

// Groups and colons, perhaps ending in an IPv4 address, and then perhaps a zone.
bool is_bare_ipv6(std::string_view text) {
    if (const size_t zone = text.find('%'); zone != npos) {
        if (!std::ranges::all_of(text.substr(zone + 1), is_hex_digit)) return false;
        text = text.substr(0, zone);
    }
    const size_t gap = text.find("::");
    if (gap != text.rfind("::")) return false;

    int colons = 0;
    for (size_t colon = text.find(':'); colon != npos; colon = text.find(':')) {
        if (++colons > full_ipv6_colons || !is_hex_group(text.substr(0, colon))) return false;
        text.remove_prefix(colon + 1);
    }
    if (is_hex_group(text)) return gap != npos || colons == full_ipv6_colons;
    return is_digit(text.front()) && is_dotted_quad(text) && (gap != npos || colons >= full_ipv6_colons - 1);
}

// A colon and at least one digit; whatever follows the digits is ignored.
std::optional<uint16_t> parse_port_suffix(std::string_view suffix) {
    uint16_t port = 0;
    if (suffix.empty()) return port;
    if (std::from_chars(suffix.data() + 1, suffix.data() + suffix.size(), port).ec != std::errc{}) return std::nullopt;
    return port;
}

}  // namespace

bool net_is_ipv4_literal(std::string_view text, port_suffix port) {
    const size_t colon = text.find(':');
    if (colon != npos && (port == port_suffix::refused || !is_number_of<uint16_t>(text.substr(colon + 1)))) {
        return false;
    }
    return is_dotted_quad(text.substr(0, colon));
}

bool net_is_ipv6_literal(std::string_view text, port_suffix port) {
    if (!text.starts_with('(')) return is_bare_ipv6(text);
    const size_t close = text.find(')');
    if (close == npos || !is_bare_ipv6(text.substr(1, close - 1))) return false;

    const std::string_view suffix = text.substr(close + 1);
    if (suffix.empty()) return true;
    const std::string_view digits = suffix.substr(1);
    return port == port_suffix::allowed && suffix.front() == ':' && digits.size() <= max_port_digits &&
           is_number_of<uint16_t>(digits);
}

bool net_is_ip_literal(std::string_view text, port_suffix port) {
    return net_is_ipv4_literal(text, port) || net_is_ipv6_literal(text, port);
}

std::optional<HostAndPort> net_split_host_and_port(std::string_view text) {
    const bool ipv6 = net_is_ipv6_literal(text, port_suffix::allowed);
    if (ipv6 && text.starts_with('(')) text.remove_prefix(1);

    const std::string_view host = text.substr(0, text.find(ipv6 ? ')' : ':'));
    if (host.size() >= HostAndPort::max_host_length) {
        return HostAndPort{.host = std::string{host.substr(0, HostAndPort::max_host_length)}};
    }
    text.remove_prefix(host.size());
    if (text.starts_with(')')) text.remove_prefix(1);

    const std::optional<uint16_t> port = parse_port_suffix(text);
    if (!port) return std::nullopt;
    return HostAndPort{.host = std::string{host}, .port = *port};
}

}  // namespace qv
