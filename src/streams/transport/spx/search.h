// Finding a server on an IPX network by its name.
#pragma once

#include <optional>
#include <string_view>

#include "streams/transport/ipx_address.h"
#include "streams/transport/port_log.h"
#include "streams/transport/spx/options.h"
#include "streams/transport/spx/socket_layer.h"

namespace qv {

// What every step of one connect works with. It lives on the caller's stack.
struct SpxOperation {
    // Logs a call, such as "connect()", that has just failed on the socket.
    void log_failed_call(std::string_view call, const c_net_socket& socket) const;

    const SpxSocketLayer& sockets;
    const SpxOptions& options;
    PortLog log;
};

// Tries the cached address, the bindery, broadcasts and the named hosts, as far as the options allow. Where they
// forbid datagrams, `socket` is left connected to the server that was found; otherwise it is left alone.
[[nodiscard]] std::optional<IpxAddress> spx_search_server(const SpxOperation& operation, std::string_view server_name,
                                                          std::string_view cached_address, c_net_socket& socket);

}  // namespace qv
