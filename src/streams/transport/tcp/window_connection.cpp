#include "streams/transport/tcp/window_connection.h"

#include <array>
#include <string>
#include <utility>

#include "streams/transport/tcp/port.h"
#include "utils/message_ids.h"

namespace qv {

c_strm_tcp_conn::c_strm_tcp_conn(const TcpOperation& operation, c_net_socket socket, const c_net_addr& peer)
    : c_strm_tcp_conn_base{operation, std::move(socket), peer} {
    if (!send_without_delay()) log_failed_call("setsockopt()", socket_.last_error());
}

c_strm_tcp_conn::~c_strm_tcp_conn() {
    port_.window().unwatch(socket_);
    close();
}

bool c_strm_tcp_conn::prepare() {
    if (port_.window().watch(socket_, *this)) return true;
    log_failed_call("WSAAsyncSelect()", socket_.last_error());
    return false;
}

// Every send is finished before its put returns, so a socket that has become writable has nothing waiting for it.
void c_strm_tcp_conn::on_socket_event(socket_event event) {
    if (event != socket_event::readable && event != socket_event::closed) return;
    const Locked guard{receive_lock_};
    if (event == socket_event::closed) close_announced_ = true;
    receive();
}

transport_result c_strm_tcp_conn::receive() {
    const Locked guard{receive_lock_};

    // One read for each event is fair to the other connections. But the close is announced only once, perhaps ahead
    // of the last bytes, so from then on the socket is read to its end.
    while (!receiving_ended_ && owner()) {
        const read_result result = read_once();
        receiving_ended_ = result == read_result::ended;
        if (result == read_result::nothing || !close_announced_) break;
    }
    return receiving_ended_ && owner() ? transport_result::failed : transport_result::ok;
}

c_strm_tcp_conn::read_result c_strm_tcp_conn::read_once() {
    std::array<uint8_t, read_size> bytes;
    const c_net_socket::Count count = socket_.recv(bytes);
    if (count && *count != 0) return take_received(Bytes{bytes}.first(*count)) ? read_result::data : read_result::ended;

    const uint32_t error = count ? orderly_close : socket_.last_error();
    if (!closing() && (error == WSAEWOULDBLOCK || error == WSAEINPROGRESS)) return read_result::nothing;
    report_end_of_link(closing() ? orderly_close : error);
    return read_result::ended;
}

bool c_strm_tcp_conn::deliver(PacketBuffer packet) {
    const auto owner = this->owner();
    if (!owner) return false;
    if (strm_pkt_type(packet->header()) == packet_type::discovery || owner->on_packet(std::move(packet))) return true;
    clear_owner();
    return false;
}

void c_strm_tcp_conn::log_malformed_stream(std::string_view peer, const FramingFault& fault) const {
    strm_log_msg_sink2(trace().get(), msg::malformed_packet_stream, std::string{peer} + " [" + fault.detail() + ']',
                       "");
}

void c_strm_tcp_conn::interrupt_receiving() {
    port_.window().post(socket_, socket_event::closed);
}

transport_result c_strm_tcp_conn::put(PacketBuffer& packet) {
    if (!packet) return transport_result::pending;
    const Locked guard{send_lock_};
    return send_packet(*packet);
}

// Every put has finished its packet, so only this one is left to send. Windows refuses blocking mode to a socket that
// a window watches, and send_all waits out a socket that would block by itself.
transport_result c_strm_tcp_conn::put_blocking(const c_strm_buffer* packet) {
    const Locked guard{send_lock_};
    return packet != nullptr ? send_packet(*packet) : transport_result::ok;
}

transport_result c_strm_tcp_conn::send_packet(const c_strm_buffer& packet) {
    if (tls_started()) return send_encrypted(packet);
    if (socket_.send_all(packet.packet())) return transport_result::ok;
    log_failed_call("send()", socket_.last_error());
    return transport_result::failed;
}

// For the same reason as put_blocking, the socket stays non-blocking.
std::optional<size_t> c_strm_tcp_conn::write_raw(Bytes bytes) {
    const Locked guard{raw_write_lock_};
    return socket_.send_all(bytes);
}

}  // namespace qv
