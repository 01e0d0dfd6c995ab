// From texts to addresses and back, through the socket library's resolver. Looking a name up may take long.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "streams/transport/net/address.h"
#include "utils/flags.h"

namespace qv {

// The first address of an admitted family, with the port that the text names; not valid when there is none.
[[nodiscard]] c_net_addr net_resolve(std::string_view text, family_filter families = family_filter::both);

// The same with this port, whatever the text names.
[[nodiscard]] c_net_addr net_resolve_with_port(std::string_view text, uint16_t port);

// What the socket library's IPv4-only resolver knows of a host. The library must be loaded.
[[nodiscard]] std::vector<c_net_addr> net_ipv4_addresses_of(const std::string& host);

// The host name of an IPv4 address; empty when it has none, and for IPv6.
[[nodiscard]] std::string net_reverse_lookup(const c_net_addr& address);

enum class address_form : uint8_t {
    with_port = 0x1,      // 192.0.2.5:2638 or (fe80::1%4):2638
    name_lookup = 0x2,    // the host's name when it has one
    without_scope = 0x4,  // (fe80::1):2638; only together with the port
};

// Numeric and without the port unless asked otherwise. Empty when the address is not valid or cannot be written.
[[nodiscard]] std::string to_text(const c_net_addr& address, Flags<address_form> form = {});

// The numeric text of the address that a text resolves to, or the empty text.
[[nodiscard]] std::string net_host_numeric_text(std::string_view text);

}  // namespace qv
