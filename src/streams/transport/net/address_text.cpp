#include "streams/transport/net/address_text.h"

#include "streams/transport/net/ip_literal.h"
#include "streams/transport/net/network.h"
#include "streams/transport/net/winsock_table.h"
#include "utils/number_text.h"

namespace qv {
namespace {

// The old resolver cannot tell this address from a failure.
constexpr std::string_view limited_broadcast_text = "255.255.255.255";

in_addr in_addr_of(const c_net_addr& address) {
    in_addr value{};
    value.s_addr = winsock_table.htonl(address.ipv4_value());
    return value;
}

// Nothing when the resolver knows no such host; not valid when the host has no address of an admitted family.
std::optional<c_net_addr> ask_resolver(const std::string& host, bool literal, family_filter families) {
    const addrinfo hints{.ai_flags = literal ? AI_NUMERICHOST : 0,
                         .ai_family = AF_UNSPEC,
                         .ai_socktype = SOCK_STREAM,
                         .ai_protocol = IPPROTO_TCP};
    addrinfo* results = nullptr;
    if (winsock_table.getaddrinfo(host.c_str(), nullptr, &hints, &results) != 0) return std::nullopt;

    c_net_addr found;
    for (const addrinfo* entry = results; entry != nullptr && !found.valid(); entry = entry->ai_next) {
        const c_net_addr address = net_address_of(entry->ai_addr, entry->ai_addrlen);
        if (admits(families, address.family()) && (!address.is_ipv6() || net_have_ipv6())) found = address;
    }
    winsock_table.freeaddrinfo(results);
    return found;
}

c_net_addr ask_ipv4_resolver(const std::string& host, bool literal) {
    if (literal) {
        const u_long value = winsock_table.inet_addr(host.c_str());
        return value != INADDR_NONE ? c_net_addr{winsock_table.ntohl(value)} : c_net_addr{};
    }
    const std::vector<c_net_addr> addresses = net_ipv4_addresses_of(host);
    return addresses.empty() ? c_net_addr{} : addresses.front();
}

c_net_addr resolve_host(const std::string& host, family_filter families) {
    const bool ipv4_literal = net_is_ipv4_literal(host, port_suffix::refused);
    const bool ipv6_literal = net_is_ipv6_literal(host, port_suffix::refused);
    if (host == limited_broadcast_text) return net_limited_broadcast(ip_family::v4);
    if (!winsock_table.loaded() || (ipv6_literal && !net_have_ipv6())) return {};

    if (winsock_table.getaddrinfo != nullptr) {
        const std::optional<c_net_addr> address = ask_resolver(host, ipv4_literal || ipv6_literal, families);
        if (!address) return {};
        if (address->valid()) return *address;
    }
    return admits(families, ip_family::v4) && !ipv6_literal ? ask_ipv4_resolver(host, ipv4_literal) : c_net_addr{};
}

// Without the scope, which a resolver might write as an adapter's name that net_resolve would not read back.
std::string numeric_host_text(const c_net_addr& address) {
    if (winsock_table.getnameinfo != nullptr) {
        const SocketAddress raw = (address.is_ipv6() ? c_net_addr{address.ipv6_bytes()} : address).to_sockaddr();
        std::array<char, INET6_ADDRSTRLEN> text{};
        const int failure = winsock_table.getnameinfo(as_sockaddr(raw), raw.length, text.data(), text.size(), nullptr,
                                                      0, NI_NUMERICHOST);
        if (failure == 0) return text.data();
    }
    const char* text = address.is_ipv6() ? nullptr : winsock_table.inet_ntoa(in_addr_of(address));
    return text != nullptr ? text : "";
}

}  // namespace

c_net_addr net_resolve(std::string_view text, family_filter families) {
    const std::optional<HostAndPort> parts = net_split_host_and_port(text);
    return parts ? resolve_host(parts->host, families).with_port(parts->port) : c_net_addr{};
}

c_net_addr net_resolve_with_port(std::string_view text, uint16_t port) {
    return net_resolve(text).with_port(port);
}

std::vector<c_net_addr> net_ipv4_addresses_of(const std::string& host) {
    std::vector<c_net_addr> addresses;
    const hostent* entry = winsock_table.gethostbyname(host.c_str());
    if (entry == nullptr || entry->h_addrtype != AF_INET) return addresses;
    for (char** address = entry->h_addr_list; *address != nullptr; ++address) {
        addresses.emplace_back(winsock_table.ntohl(le_get_u32(*address)));
    }
    return addresses;
}

std::string net_reverse_lookup(const c_net_addr& address) {
    if (!address.valid() || address.is_ipv6() || !winsock_table.loaded()) return {};
    const in_addr value = in_addr_of(address);
    const hostent* entry = winsock_table.gethostbyaddr(reinterpret_cast<const char*>(&value), sizeof value, AF_INET);
    return entry != nullptr && entry->h_name != nullptr ? entry->h_name : "";
}

std::string to_text(const c_net_addr& address, Flags<address_form> form) {
    if (!address.valid() || !winsock_table.loaded()) return {};
    std::string text = form.has(address_form::name_lookup) ? net_reverse_lookup(address) : "";
    if (text.empty()) text = numeric_host_text(address);
    if (text.empty()) return text;

    if (address.scope_id() != 0 && !form.has({address_form::with_port, address_form::without_scope})) {
        text = text + '%' + uint32_to_text(address.scope_id()).c_str();
    }
    if (!form.has(address_form::with_port)) return text;
    return (address.is_ipv6() ? '(' + text + ')' : text) + ':' + uint32_to_text(address.get_port()).c_str();
}

std::string net_host_numeric_text(std::string_view text) {
    return to_text(net_resolve(text));
}

}  // namespace qv
