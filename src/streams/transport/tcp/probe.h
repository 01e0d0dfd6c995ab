#pragma once

#include <string_view>

#include "streams/transport/tcp/operation.h"

namespace qv {

// Connects to the address and, unless the options waive that, asks whoever answers for its name. After success the
// socket is connected to the server and ready for its first packet; otherwise it is closed.
[[nodiscard]] transport_result tcp_probe_address(const TcpOperation& operation, std::string_view server_name,
                                                 const c_net_addr& address, c_net_socket& socket);

}  // namespace qv
