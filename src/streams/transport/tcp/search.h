#pragma once

#include <string_view>

#include "streams/transport/tcp/operation.h"

namespace qv {

// Asks for the server by datagrams, once a second for as long as the options allow. After success `found` is where
// the server says that it accepts connections.
[[nodiscard]] transport_result tcp_search_server(const TcpOperation& operation, std::string_view server_name,
                                                 c_net_addr& found);

}  // namespace qv
