// IPv4 and IPv6 socket addresses as values. Their texts are in address_text.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "utils/bytes.h"

namespace qv {

enum class ip_family : uint8_t { v4, v6 };

enum class family_filter : uint8_t { both, v4_only, v6_only };

[[nodiscard]] constexpr family_filter only(ip_family family) {
    return family == ip_family::v4 ? family_filter::v4_only : family_filter::v6_only;
}

[[nodiscard]] constexpr bool admits(family_filter filter, ip_family family) {
    return filter == family_filter::both || filter == only(family);
}

// The socket library's number for the family.
[[nodiscard]] constexpr uint16_t net_family_for(ip_family family) {
    constexpr uint16_t inet = 2;
    constexpr uint16_t inet6 = 23;
    return family == ip_family::v4 ? inet : inet6;
}

// An address of any family as the socket library takes and gives it.
struct SocketAddress {
    static constexpr size_t capacity = 128;

    [[nodiscard]] Bytes bytes() const { return Bytes{storage}.first(std::min<size_t>(length, capacity)); }

    alignas(uint64_t) std::array<uint8_t, capacity> storage{};
    int32_t length = capacity;
};

// The prefixes of RFC 2373.
enum class ipv6_address_kind : uint8_t {
    not_ipv6,
    reserved,
    unassigned,
    global_unicast,
    link_local,
    site_local,
    multicast,
    ipv4_mapped,
    ipv4_compatible,
};

// Numbers are in host order throughout.
class c_net_addr {
public:
    using Ipv6Bytes = std::array<uint8_t, 16>;

    static constexpr uint32_t all_ones = 0xFFFF'FFFF;

    // Not valid.
    c_net_addr() = default;
    explicit c_net_addr(uint32_t ipv4) : valid_{true}, ipv4_{ipv4} {}
    explicit c_net_addr(const Ipv6Bytes& ipv6, uint32_t scope_id = 0)
        : valid_{true}, family_{ip_family::v6}, ipv6_{ipv6}, scope_id_{scope_id} {}

    // Not valid for a socket address of another family, or one that is cut short.
    [[nodiscard]] static c_net_addr from_sockaddr(Bytes socket_address);
    [[nodiscard]] SocketAddress to_sockaddr() const;

    // 0.0.0.0 or ::
    [[nodiscard]] static c_net_addr any(ip_family family);

    [[nodiscard]] bool valid() const { return valid_; }
    [[nodiscard]] ip_family family() const { return family_; }
    [[nodiscard]] bool is_ipv6() const { return family_ == ip_family::v6; }

    // 0 for no port, and when not valid.
    [[nodiscard]] uint16_t get_port() const { return valid_ ? port_ : 0; }
    void set_port(uint16_t port) { port_ = port; }
    [[nodiscard]] c_net_addr with_port(uint16_t port) const;

    // Only an IPv6 address has a scope.
    [[nodiscard]] uint32_t scope_id() const { return scope_id_; }
    void set_scope_id(uint32_t scope_id) { scope_id_ = is_ipv6() ? scope_id : 0; }

    // All ones unless this is a valid IPv4 address.
    [[nodiscard]] uint32_t ipv4_value() const { return ipv4_; }
    [[nodiscard]] const Ipv6Bytes& ipv6_bytes() const { return ipv6_; }

    // Exactly 127.0.0.1 or ::1.
    [[nodiscard]] bool is_loopback() const;

    // The same host, whatever the ports. An IPv4 address equals the IPv6 addresses that embed it; an address that is
    // not valid equals nothing.
    [[nodiscard]] bool equals(const c_net_addr& other) const;

    [[nodiscard]] ipv6_address_kind ipv6_kind() const;

    // The IPv4 address inside an IPv4-mapped or IPv4-compatible one; not valid for any other.
    [[nodiscard]] c_net_addr unmap_ipv4() const;

private:
    bool valid_ = false;
    ip_family family_ = ip_family::v4;
    uint16_t port_ = 0;
    uint32_t ipv4_ = all_ones;
    Ipv6Bytes ipv6_{};
    uint32_t flow_info_ = 0;
    uint32_t scope_id_ = 0;
};

// ::1 when that family is wanted and available, otherwise 127.0.0.1.
[[nodiscard]] c_net_addr net_loopback_addr(ip_family family);

// What reaches every host on the link: 255.255.255.255 or ff02::1.
[[nodiscard]] c_net_addr net_limited_broadcast(ip_family family);

// By the classes A, B and C; other addresses get the mask of a single host and no letter.
[[nodiscard]] c_net_addr net_default_netmask(const c_net_addr& address);
[[nodiscard]] std::string_view net_addr_class_letter(const c_net_addr& address);

// The broadcast address of an IPv4 subnet.
[[nodiscard]] c_net_addr net_subnet_broadcast(const c_net_addr& address, const c_net_addr& netmask);

// That of the address's class; for IPv6, ff02::1 in the address's scope.
[[nodiscard]] c_net_addr net_default_broadcast(const c_net_addr& address);

}  // namespace qv
