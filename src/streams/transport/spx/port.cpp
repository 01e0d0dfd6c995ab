#include "streams/transport/spx/port.h"

#include <memory>
#include <utility>

#include "streams/transport/network_port.h"
#include "streams/transport/spx/connection.h"
#include "streams/transport/spx/socket_address.h"
#include "utils/memory.h"
#include "utils/message_ids.h"

namespace qv {

NewPort spx_pconn_create(const PortContext& context, std::string_view link_params, DebugLogClient* log) {
    return network_port_create<spx_pconn>(spx_parse_link_params, context, link_params, log);
}

spx_pconn::spx_pconn(const PortContext& context)
    : c_strm_pconn{context},
      window_{{.window_class = "spx_pconn", .title = "SQL_SPX_PORT", .thread = "SPX Window Thread"}} {}

bool spx_pconn::start_socket_layer(const SpxOptions& options, const PortLog& log) {
    return sockets_.load(options.socket_libraries, log) && window_.register_class() && sockets_.start(log);
}

transport_result spx_pconn::start(std::string_view /*link_params*/, DebugLogClient* log) {
    return find_local_address({logger(), log}) && window_.start() ? transport_result::ok : transport_result::failed;
}

// What counts is that the machine has one; only the log wants to know which.
bool spx_pconn::find_local_address(const PortLog& log) const {
    c_net_socket socket = sockets_.new_socket();
    if (!socket.open(socket_kind::spx)) {
        log.record(msg::spx_unavailable);
        return false;
    }
    if (!socket.bind(ipx_any_sockaddr())) {
        log.write(msg::spx_bind_failed);
        return false;
    }
    if (const std::optional<SocketAddress> address = socket.getsockname()) {
        log.write(msg::spx_local_address, ipx_addr_format(ipx_from_sockaddr(address->bytes())));
    } else {
        log.write(msg::spx_call_failed, "getsockname()", socket.last_error());
    }
    return true;
}

transport_result spx_pconn::connect(ConnectAttempt& attempt) {
    const PortLog log{logger(), attempt.log};
    const std::optional<SpxOptions> options = spx_parse_link_params(attempt.link_params, log);
    if (!options) return network_port_refuse_params(*this, attempt);
    if (!attempt.server_name) return transport_result::failed;
    return connect_to(*attempt.server_name, {sockets_, *options, log}, attempt);
}

transport_result spx_pconn::connect_to(std::string_view server_name, const SpxOperation& operation,
                                       ConnectAttempt& attempt) {
    c_net_socket socket = sockets_.new_socket();
    const std::optional<IpxAddress> address = spx_search_server(operation, server_name, attempt.address, socket);
    if (!address) return transport_result::not_found;
    if (!socket.is_open() &&
        !(socket.open(socket_kind::spx) && socket.connect(ipx_to_sockaddr(*address, ipx_socket_number::connections)))) {
        operation.log_failed_call("connect()", socket);
        return transport_result::failed;
    }
    operation.log.write(msg::server_found_on_link, server_name, strm_protocol_name(protocol_id()));
    attempt.address = ipx_addr_format(*address);

    auto connection = try_new<c_strm_spx_conn>(*this, std::move(socket), *address, attempt.log);
    if (!connection || !connection->prepare()) return transport_result::failed;
    connection->set_timeout(operation.options.timeout_seconds());

    const transport_result result = network_port_hand_over(*this, std::move(connection), attempt);
    if (result == transport_result::ok) operation.log.write(msg::spx_connection_opened);
    return result;
}

}  // namespace qv
