// The machine's own addresses. They are read once, and changes are not seen until the network has been stopped.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "streams/transport/net/address.h"

namespace qv {

// One address of one adapter.
struct c_net_iface {
    // Also gives the netmask and the broadcast address their defaults for that address.
    void set_address(const c_net_addr& new_address);

    [[nodiscard]] std::string address_text() const;
    [[nodiscard]] bool is_loopback() const { return address.is_loopback(); }

    // Never true of an IPv6 address.
    [[nodiscard]] bool same_subnet(const c_net_addr& other) const;

    c_net_addr address;
    c_net_addr netmask;  // not valid for IPv6
    c_net_addr broadcast;
    std::array<uint8_t, 8> physical_address{};
    uint32_t index = 0;
    std::string name;

    // What the adapter carries; both false where the system does not tell.
    bool carries_ipv4 = false;
    bool carries_ipv6 = false;
};

// Includes a loopback address. Empty when the system could not be asked; the next call then asks again. The list is
// never changed, and stays until the last net_shutdown.
[[nodiscard]] std::span<const c_net_iface> net_list_interfaces();

// For the last net_shutdown.
void net_forget_interfaces();

// The first interface with that address, or null.
[[nodiscard]] const c_net_iface* net_find_local_iface(const c_net_addr& address);
[[nodiscard]] bool net_is_local_addr(const c_net_addr& address);

// True for a text that resolves to a loopback address, and for a numeric address of this machine. A name that
// resolves to one of the machine's other addresses does not count.
[[nodiscard]] bool net_is_local_host(std::string_view text);

}  // namespace qv
