#include "streams/transport/tcp/probe.h"

#include <array>
#include <optional>
#include <vector>

#include "streams/packet.h"
#include "streams/transport/discovery/discovery_packet.h"
#include "utils/message_ids.h"

namespace qv {
namespace {

bool read_exactly(const TcpOperation& operation, const c_net_socket& socket, MutableBytes room) {
    while (!room.empty()) {
        const c_net_socket::Readiness wait = socket.wait_readable(operation.options.timeout_seconds);
        if (wait.readable == nullptr && !wait.failed) {
            operation.log.write(msg::tcp_server_name_not_verified);
            return false;
        }
        const c_net_socket::Count count = socket.recv(room);
        if (!count || *count == 0) {
            operation.log.write(msg::socket_call_failed, "recv()", count ? 0 : socket.last_error());
            return false;
        }
        room = room.subspan(*count);
    }
    return true;
}

std::optional<c_strm_bcast_pkt> read_answer(const TcpOperation& operation, const c_net_socket& socket) {
    std::array<uint8_t, long_header_size> header{};
    if (!read_exactly(operation, socket, header)) return std::nullopt;
    const size_t length = strm_pkt_length(header.data());
    if (length < header.size()) return std::nullopt;

    std::vector<uint8_t> body(length - header.size());
    c_strm_bcast_pkt answer{discovery_kind::tds_reply};
    if (!read_exactly(operation, socket, body) || !answer.parse(body, transport_header::stripped)) return std::nullopt;
    return answer;
}

transport_result verify_name(const TcpOperation& operation, std::string_view server_name, const c_net_socket& socket) {
    operation.log.write(msg::tcp_verifying_server_name);
    if (!socket.send_all(c_strm_bcast_pkt::tds_request().write())) {
        tcp_log_failed_call(operation.log, "send()", socket);
        return transport_result::failed;
    }
    const std::optional<c_strm_bcast_pkt> answer = read_answer(operation, socket);
    if (!answer) return transport_result::not_found;
    if (!answer->name || significant_name(*answer->name) == significant_name(server_name)) return transport_result::ok;

    operation.log.write(msg::tcp_server_name_not_verified);
    return transport_result::not_found;
}

}  // namespace

transport_result tcp_probe_address(const TcpOperation& operation, std::string_view server_name,
                                   const c_net_addr& address, c_net_socket& socket) {
    transport_result result = tcp_open_socket(operation, socket_use::connection, address, socket);
    if (result != transport_result::ok) return result;
    if (!operation.options.verify_server_name) {
        operation.log.write(msg::tcp_server_name_not_asked);
        return result;
    }
    result = verify_name(operation, server_name, socket);
    if (result != transport_result::ok) socket.close();
    return result;
}

}  // namespace qv
