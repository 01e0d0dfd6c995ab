// The syntax of addresses as users and servers write them: host, host:port, IPv6 address and (IPv6 address):port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

enum class port_suffix : uint8_t { refused, allowed };

// These tell numeric addresses from host names. Whether the numbers make an address is left to the resolver.
[[nodiscard]] bool net_is_ipv4_literal(std::string_view text, port_suffix port);
[[nodiscard]] bool net_is_ipv6_literal(std::string_view text, port_suffix port);
[[nodiscard]] bool net_is_ip_literal(std::string_view text, port_suffix port);

struct HostAndPort {
    static constexpr size_t max_host_length = 255;

    std::string host;
    uint16_t port = 0;  // when the text names none
};

// Nothing when what follows the host is no port. A host that is too long is cut, and its port ignored.
[[nodiscard]] std::optional<HostAndPort> net_split_host_and_port(std::string_view text);

}  // namespace qv
