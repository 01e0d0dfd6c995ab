#pragma once

#include <cstdint>
#include <string_view>

#include "streams/transport/net/address.h"
#include "streams/transport/net/socket.h"
#include "streams/transport/port_log.h"
#include "streams/transport/tcp/options.h"
#include "streams/transport_connection.h"

namespace qv {

class tcp_pconn;

// What every step of one connect, probe or enumeration works with. It lives on the caller's stack.
struct TcpOperation {
    tcp_pconn& port;
    const TcpOptions& options;
    PortLog log;
};

enum class socket_use : uint8_t { datagrams, connection };

// Opens a socket of the address's family, bound to a client port when there are any, and for a connection connects it
// to the address. Not found means that nobody accepted. The socket is open only after success.
[[nodiscard]] transport_result tcp_open_socket(const TcpOperation& operation, socket_use use, const c_net_addr& address,
                                               c_net_socket& socket);

// Logs a call, such as "connect()", that has just failed on the socket.
void tcp_log_failed_call(const PortLog& log, std::string_view call, const c_net_socket& socket);

}  // namespace qv
