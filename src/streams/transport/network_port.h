// The steps that the TCP/IP and SPX ports take alike.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "streams/port.h"
#include "streams/transport/port_log.h"
#include "utils/memory.h"

namespace qv {

// The factory of a port whose link parameters say how its socket layer is to be started.
template <class Port, class Options>
[[nodiscard]] NewPort network_port_create(std::optional<Options> (*parse)(std::string_view, const PortLog&),
                                          const PortContext& context, std::string_view link_params,
                                          DebugLogClient* log) {
    const PortLog port_log{{context.controller}, log};
    const std::optional<Options> options = parse(link_params, port_log);
    if (!options) return {.failure = port_failure::bad_link_params};

    std::unique_ptr<Port> port = try_new<Port>(context);
    if (!port || !port->start_socket_layer(*options, port_log)) return {};
    return {.port = std::move(port)};
}

// Ends an attempt whose link parameters are not valid.
[[nodiscard]] transport_result network_port_refuse_params(const c_strm_pconn& port, ConnectAttempt& attempt);

// Ends an attempt that has reached its server. It fails, and deletes the connection, when no notifier can be had.
[[nodiscard]] transport_result network_port_hand_over(const c_strm_pconn& port, std::unique_ptr<c_strm_conn> connection,
                                                      ConnectAttempt& attempt);

}  // namespace qv
