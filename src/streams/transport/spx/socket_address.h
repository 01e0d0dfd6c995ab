// IPX addresses as the socket library takes and gives them: family (2), network (4), node (6), socket (2, big-endian).
#pragma once

#include <cstdint>

#include "streams/transport/ipx_address.h"
#include "streams/transport/net/address.h"
#include "utils/bytes.h"

namespace qv {

// What a port number is to TCP/IP.
enum class ipx_socket_number : uint16_t { any = 0, connections = 0x8874, discovery = 0x8875 };

// Every node of this machine's own network.
inline constexpr IpxAddress ipx_broadcast_address{.node = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

[[nodiscard]] SocketAddress ipx_to_sockaddr(const IpxAddress& address, ipx_socket_number socket);

// For a bind that leaves the whole address to the system.
[[nodiscard]] SocketAddress ipx_any_sockaddr();

// What a socket address that is cut short lacks is zero.
[[nodiscard]] IpxAddress ipx_from_sockaddr(Bytes socket_address);

}  // namespace qv
