#include "streams/transport/net/address.h"

#include <algorithm>

#include "streams/transport/net/network.h"

namespace qv {
namespace {

constexpr uint32_t ipv4_any = 0;
constexpr uint32_t ipv4_loopback = 0x7F00'0001;
constexpr c_net_addr::Ipv6Bytes ipv6_loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
constexpr c_net_addr::Ipv6Bytes ipv6_all_nodes{0xFF, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

constexpr std::array<uint8_t, 12> ipv4_compatible_prefix{};
constexpr std::array<uint8_t, 12> ipv4_mapped_prefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
constexpr size_t ipv4_sockaddr_padding = 8;

// By an address's first 16 bits; each row reaches up to the next one.
struct PrefixRange {
    uint16_t first;
    ipv6_address_kind kind;
};
constexpr PrefixRange prefix_ranges[] = {
    {0x0000, ipv6_address_kind::reserved},       {0x0100, ipv6_address_kind::unassigned},
    {0x0200, ipv6_address_kind::reserved},       {0x0600, ipv6_address_kind::unassigned},
    {0x2000, ipv6_address_kind::global_unicast}, {0x4000, ipv6_address_kind::unassigned},
    {0xFE80, ipv6_address_kind::link_local},     {0xFEC0, ipv6_address_kind::site_local},
    {0xFF00, ipv6_address_kind::multicast},
};

struct AddressClass {
    uint32_t last;
    uint32_t netmask;
    std::string_view letter;
};
constexpr AddressClass address_classes[] = {
    {0x7FFF'FFFF, 0xFF00'0000, "A"},
    {0xBFFF'FFFF, 0xFFFF'0000, "B"},
    {0xDFFF'FFFF, 0xFFFF'FF00, "C"},
    {c_net_addr::all_ones, c_net_addr::all_ones, ""},
};

const AddressClass& class_of(const c_net_addr& address) {
    return *std::ranges::lower_bound(address_classes, address.ipv4_value(), {}, &AddressClass::last);
}

}  // namespace

c_net_addr c_net_addr::from_sockaddr(Bytes socket_address) {
    ByteReader in{socket_address};
    const uint16_t family = in.le_u16();
    const uint16_t port = in.be_u16();
    c_net_addr address;
    if (family == net_family_for(ip_family::v4)) {
        address = c_net_addr{in.be_u32()};
    } else if (family == net_family_for(ip_family::v6)) {
        const uint32_t flow_info = in.be_u32();
        const auto bytes = in.le<Ipv6Bytes>();
        address = c_net_addr{bytes, in.le_u32()};
        address.flow_info_ = flow_info;
    }
    return in.ok() ? address.with_port(port) : c_net_addr{};
}

SocketAddress c_net_addr::to_sockaddr() const {
    SocketAddress address;
    if (!valid_) return address;
    ByteWriter out{address.storage};
    out.le_u16(net_family_for(family_)).be_u16(port_);
    if (is_ipv6()) {
        out.be_u32(flow_info_).bytes(ipv6_).le_u32(scope_id_);
    } else {
        out.be_u32(ipv4_).zeros(ipv4_sockaddr_padding);
    }
    address.length = static_cast<int32_t>(out.size());
    return address;
}

c_net_addr c_net_addr::any(ip_family family) {
    return family == ip_family::v6 ? c_net_addr{Ipv6Bytes{}} : c_net_addr{ipv4_any};
}

c_net_addr c_net_addr::with_port(uint16_t port) const {
    c_net_addr copy = *this;
    copy.set_port(port);
    return copy;
}

bool c_net_addr::is_loopback() const {
    return is_ipv6() ? ipv6_ == ipv6_loopback : ipv4_ == ipv4_loopback;
}

bool c_net_addr::equals(const c_net_addr& other) const {
    if (!valid_ || !other.valid_) return false;
    if (family_ != other.family_) return is_ipv6() ? other.equals(unmap_ipv4()) : equals(other.unmap_ipv4());
    return ipv4_ == other.ipv4_ && ipv6_ == other.ipv6_ && scope_id_ == other.scope_id_;
}

ipv6_address_kind c_net_addr::ipv6_kind() const {
    if (!is_ipv6()) return ipv6_address_kind::not_ipv6;
    const Bytes prefix = Bytes{ipv6_}.first(ipv4_mapped_prefix.size());
    if (std::ranges::equal(prefix, ipv4_compatible_prefix)) return ipv6_address_kind::ipv4_compatible;
    if (std::ranges::equal(prefix, ipv4_mapped_prefix)) return ipv6_address_kind::ipv4_mapped;
    const uint16_t first_group = ByteReader{ipv6_}.be_u16();
    return std::prev(std::ranges::upper_bound(prefix_ranges, first_group, {}, &PrefixRange::first))->kind;
}

c_net_addr c_net_addr::unmap_ipv4() const {
    const ipv6_address_kind kind = ipv6_kind();
    if (kind != ipv6_address_kind::ipv4_mapped && kind != ipv6_address_kind::ipv4_compatible) return {};
    return c_net_addr{ByteReader{Bytes{ipv6_}.last(sizeof(uint32_t))}.be_u32()};
}

c_net_addr net_loopback_addr(ip_family family) {
    return family == ip_family::v6 && net_have_ipv6() ? c_net_addr{ipv6_loopback} : c_net_addr{ipv4_loopback};
}

c_net_addr net_limited_broadcast(ip_family family) {
    return family == ip_family::v6 ? c_net_addr{ipv6_all_nodes} : c_net_addr{c_net_addr::all_ones};
}

c_net_addr net_default_netmask(const c_net_addr& address) {
    return c_net_addr{class_of(address).netmask};
}

std::string_view net_addr_class_letter(const c_net_addr& address) {
    return class_of(address).letter;
}

c_net_addr net_subnet_broadcast(const c_net_addr& address, const c_net_addr& netmask) {
    return c_net_addr{address.ipv4_value() | ~netmask.ipv4_value()};
}

c_net_addr net_default_broadcast(const c_net_addr& address) {
    if (address.is_ipv6()) return c_net_addr{ipv6_all_nodes, address.scope_id()};
    if (address.ipv4_value() == ipv4_any) return net_limited_broadcast(ip_family::v4);
    return net_subnet_broadcast(address, net_default_netmask(address));
}

}  // namespace qv
