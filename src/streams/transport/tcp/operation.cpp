#include "streams/transport/tcp/operation.h"

#include "streams/transport/tcp/port.h"
#include "utils/message_ids.h"

namespace qv {
namespace {

socket_kind kind_for(socket_use use, bool overlapped) {
    if (use == socket_use::datagrams) return overlapped ? socket_kind::overlapped_udp : socket_kind::udp;
    return overlapped ? socket_kind::overlapped_tcp : socket_kind::tcp;
}

bool open_logged(const PortLog& log, socket_kind kind, ip_family family, c_net_socket& socket) {
    if (socket.open(kind, family)) return true;
    tcp_log_failed_call(log, "socket()", socket);
    return false;
}

// Closes the socket on failure.
bool connect_if_wanted(const PortLog& log, socket_use use, const c_net_addr& address, c_net_socket& socket) {
    if (use == socket_use::datagrams || socket.connect_addr(address)) return true;
    tcp_log_failed_call(log, "connect()", socket);
    socket.close();
    return false;
}

transport_result open_on_client_port(const TcpOperation& operation, socket_use use, const c_net_addr& address,
                                     c_net_socket& socket) {
    const std::vector<uint16_t>& client_ports = operation.options.client_ports;
    bool ever_bound = false;
    uint32_t bind_error = 0;
    for (size_t attempt = 0; attempt < client_ports.size(); ++attempt) {
        if (!open_logged(operation.log, kind_for(use, false), address.family(), socket))
            return transport_result::failed;
        const uint16_t port = operation.port.next_client_port(client_ports);
        if (!socket.bind_addr(c_net_addr::any(address.family()).with_port(port))) {
            bind_error = socket.last_error();
            socket.close();
            continue;
        }
        if (connect_if_wanted(operation.log, use, address, socket)) return transport_result::ok;
        ever_bound = true;
    }
    if (ever_bound) return transport_result::not_found;
    operation.log.write(msg::socket_call_failed, "bind()", bind_error);
    return transport_result::failed;
}

}  // namespace

transport_result tcp_open_socket(const TcpOperation& operation, socket_use use, const c_net_addr& address,
                                 c_net_socket& socket) {
    if (!operation.options.client_ports.empty()) return open_on_client_port(operation, use, address, socket);
    if (!open_logged(operation.log, kind_for(use, winsock_table.overlapped()), address.family(), socket)) {
        return transport_result::failed;
    }
    return connect_if_wanted(operation.log, use, address, socket) ? transport_result::ok : transport_result::not_found;
}

void tcp_log_failed_call(const PortLog& log, std::string_view call, const c_net_socket& socket) {
    log.write(msg::socket_call_failed, call, socket.last_error());
}

}  // namespace qv
