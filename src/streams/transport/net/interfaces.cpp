#include "streams/transport/net/interfaces.h"

#include <algorithm>

#include "streams/transport/net/address_text.h"
#include "streams/transport/net/interface_query.h"
#include "streams/transport/net/ip_literal.h"
#include "streams/transport/net/network.h"
#include "utils/os/lock.h"

namespace qv {
namespace {

CriticalSection interface_cache_lock;
constinit std::vector<c_net_iface> net_interface_cache;

void add_loopback_interfaces(std::vector<c_net_iface>& interfaces) {
    c_net_iface& ipv4 = interfaces.emplace_back();
    ipv4.set_address(net_loopback_addr(ip_family::v4));
    ipv4.name = "Loopback interface";
    ipv4.carries_ipv4 = true;
    if (!net_have_ipv6()) return;

    c_net_iface& ipv6 = interfaces.emplace_back();
    ipv6.address = ipv6.broadcast = net_loopback_addr(ip_family::v6);
    ipv6.name = "IPv6 Loopback interface";
    ipv6.carries_ipv6 = true;
}

}  // namespace

void c_net_iface::set_address(const c_net_addr& new_address) {
    address = new_address;
    netmask = address.is_ipv6() ? c_net_addr{} : net_default_netmask(address);
    broadcast = net_default_broadcast(address);
}

std::string c_net_iface::address_text() const {
    return to_text(address);
}

bool c_net_iface::same_subnet(const c_net_addr& other) const {
    return !other.is_ipv6() && ((address.ipv4_value() ^ other.ipv4_value()) & netmask.ipv4_value()) == 0;
}

std::span<const c_net_iface> net_list_interfaces() {
    const Locked guard{interface_cache_lock};
    if (!net_interface_cache.empty()) return net_interface_cache;

    std::optional<std::vector<c_net_iface>> interfaces = net_query_interfaces();
    if (!interfaces) return {};
    if (std::ranges::none_of(*interfaces, &c_net_iface::is_loopback)) add_loopback_interfaces(*interfaces);
    net_interface_cache = std::move(*interfaces);
    return net_interface_cache;
}

void net_forget_interfaces() {
    const Locked guard{interface_cache_lock};
    net_interface_cache = std::vector<c_net_iface>{};
}

const c_net_iface* net_find_local_iface(const c_net_addr& address) {
    for (const c_net_iface& candidate : net_list_interfaces()) {
        if (candidate.address.equals(address)) return &candidate;
    }
    return nullptr;
}

bool net_is_local_addr(const c_net_addr& address) {
    return net_find_local_iface(address) != nullptr;
}

bool net_is_local_host(std::string_view text) {
    if (text.empty()) return false;
    const c_net_addr address = net_resolve(text);
    return address.is_loopback() || (net_is_ip_literal(text, port_suffix::refused) && net_is_local_addr(address));
}

}  // namespace qv
