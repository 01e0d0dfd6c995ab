/*
 * Carries received bytes to the owner of a TCP/IP connection as packets, and looks after socket
 * options, TLS and closing. A read enters through take_received, is decrypted when TLS is on, and
 * is cut up by `framer_`, which keeps a begun packet for the next read. Derived classes drive the
 * socket and take each packet in deliver. What came in the clear is noted on the way, and
 * tls_handshake judges by it.
 */
#include "streams/transport/tcp/connection_base.h"

#include <array>
#include <string>
#include <utility>

#include "streams/transport/net/address_text.h"
#include "streams/transport/tcp/port.h"
#include "utils/message_ids.h"

namespace qv {
namespace {

constexpr size_t logged_peer_length = 15;

bool carries_data(const c_strm_buffer& packet) {
    const packet_type type = strm_pkt_type(packet.header());
    return type == packet_type::data || type == packet_type::tds_data;
}

// Sizes are wishes: a refusal or a different grant is logged, and the connection carries on.
// Without a configured size the system's own stays.
void tcp_set_buffer_sizes(const TcpOperation& operation, const c_net_socket& socket) {
    const PortLog& log = operation.log;
    if (const std::optional<uint32_t> size = operation.options.receive_buffer_size) {
        if (!socket.set_option(SOL_SOCKET, SO_RCVBUF, *size)) log.write(msg::tcp_receive_buffer_refused);
        // A size that cannot be read back compares as different too, so it gives the same message.
        if (socket.get_option(SOL_SOCKET, SO_RCVBUF) != size) log.write(msg::tcp_receive_buffer_differs);
    }
    if (const std::optional<uint32_t> size = operation.options.send_buffer_size) {
        if (!socket.set_option(SOL_SOCKET, SO_SNDBUF, *size)) log.write(msg::tcp_send_buffer_refused);
        const std::optional<uint32_t> granted = socket.get_option(SOL_SOCKET, SO_SNDBUF);
        if (!granted) {
            tcp_log_failed_call(log, "getsockopt()", socket);
        } else if (granted != size) {
            log.write(msg::tcp_send_buffer_differs);
        }
    }
}

}  // namespace

// The parameter `socket` is empty once moved, so the local port has to come from `socket_`, which
// is declared, and thus initialized, before it. Both ports are kept as numbers, and asking for
// them later does not touch the socket.
c_strm_tcp_conn_base::c_strm_tcp_conn_base(const TcpOperation& operation, c_net_socket socket, const c_net_addr& peer)
    : c_strm_conn{operation.port.context().pools.default_pool(), {link_protocol::tcpip, to_text(peer)}},
      port_{operation.port},
      socket_{std::move(socket)},
      local_port_{socket_.local_addr().get_port()},
      peer_port_{peer.get_port()} {
    set_trace(operation.log.client);
    set_timeout(operation.options.timeout_seconds);
    tcp_set_buffer_sizes(operation, socket_);
}

bool c_strm_tcp_conn_base::send_without_delay() const {
    return socket_.set_option(IPPROTO_TCP, TCP_NODELAY, 1);
}

void c_strm_tcp_conn_base::close() {
    // The first call does the work; a second one, even from another thread, returns at once and
    // may do so before the first has finished.
    if (closing_.exchange(true)) return;
    put_blocking(nullptr);
    socket_.shutdown(shutdown_direction::both);
    interrupt_receiving();
    tls_.shut_down();

    // Logged before the trace is dropped, because the message is written to it.
    strm_debug_message(port_.logger(), trace().get(), msg::transport_connection_closed);
    set_trace(nullptr);
    mark_closed();
}

// Anyone on the path may have added what came before the handshake, and it would pass for the server's first reply.
bool c_strm_tcp_conn_base::tls_handshake(int16_t timeout_seconds) {
    if (!tls_.handshake(timeout_seconds)) return false;
    // Checked after the handshake, to cover everything that came in the clear up to then. A data
    // packet counts for good, while a begun packet counts only until its rest has arrived.
    if (!plain_data_received_ && !plain_packet_begun_) return true;
    strm_log_msg_if_enabled(trace().get(), msg::tls_after_plain_data);
    tls_.end();
    return false;
}

transport_result c_strm_tcp_conn_base::send_encrypted(const c_strm_buffer& packet) {
    return tls_.write(packet.packet()) ? transport_result::ok : transport_result::failed;
}

bool c_strm_tcp_conn_base::take_received(Bytes bytes) {
    return tls_on() ? take_encrypted(bytes) : deliver_packets(bytes, arrival::in_the_clear);
}

// A failure of TLS is logged, but it does not end the receiving.
bool c_strm_tcp_conn_base::take_encrypted(Bytes bytes) {
    if (!tls_.receive(bytes)) return true;
    std::array<uint8_t, max_packet_size> room;
    for (;;) {
        // Asks for no more than the framer wants next, which must fit into `room`. An empty read
        // means that the bytes received so far hold no more plain data.
        const Bytes plain = tls_.read(std::span{room}.first(framer_.wanted()));
        if (plain.empty()) return true;
        if (!deliver_packets(plain, arrival::encrypted)) return false;
    }
}

// The owner is asked for anew at each end, as for each packet: one that goes meanwhile must not be waited for.
void c_strm_tcp_conn_base::hold_arrivals() {
    // The exchange makes a repeated hold harmless, and the matching one in release_arrivals does
    // the same for a release without a hold.
    if (std::exchange(arrivals_held_, true)) return;
    if (const auto owner = this->owner()) owner->begin_arrivals();
}

void c_strm_tcp_conn_base::release_arrivals() {
    if (!std::exchange(arrivals_held_, false)) return;
    if (const auto owner = this->owner()) owner->end_arrivals();
}

// The packets of one read, unless a hold already spans it.
class c_strm_tcp_conn_base::ArrivalBatch {
public:
    // Notes whether a hold was already there before taking one. If so, the destructor leaves it
    // alone, and the outer hold goes on to cover further reads.
    explicit ArrivalBatch(c_strm_tcp_conn_base& connection)
        : connection_{connection}, own_hold_{!connection.arrivals_held_} {
        if (own_hold_) connection_.hold_arrivals();
    }
    ArrivalBatch(const ArrivalBatch&) = delete;
    ArrivalBatch& operator=(const ArrivalBatch&) = delete;
    ~ArrivalBatch() {
        if (own_hold_) connection_.release_arrivals();
    }

private:
    c_strm_tcp_conn_base& connection_;
    const bool own_hold_;
};

bool c_strm_tcp_conn_base::deliver_packets(Bytes bytes, arrival how) {
    const ArrivalBatch batch{*this};
    ByteReader input{bytes};
    while (PacketBuffer packet = framer_.next_packet(input, pool())) {
        // Type and flags are read before the packet is moved away to deliver.
        const bool data = carries_data(*packet);
        if (how == arrival::in_the_clear && data) plain_data_received_ = true;
        inside_message_ = data && !strm_pkt_flags(packet->header()).has(packet_flag::end_of_message);
        // The rest of the bytes is dropped here, and the notes below are not brought up to date,
        // since no more packets are wanted.
        if (!deliver(std::move(packet))) return false;
    }
    // A packet that is cut off counts as an unfinished message whatever its type. After a whole
    // data packet without end_of_message, the value set in the loop stands.
    if (framer_.inside_packet()) inside_message_ = true;
    if (how == arrival::in_the_clear) plain_packet_begun_ = framer_.inside_packet();

    // The loop ends in the same way when the bytes run out and when they are malformed; only the
    // framer's fault tells the two apart.
    const std::optional<FramingFault>& fault = framer_.fault();
    if (fault) report_fault(*fault);
    return !fault;
}

void c_strm_tcp_conn_base::report_fault(const FramingFault& fault) {
    // Lack of a buffer is no error in the peer's bytes, so it is reported without the log entry
    // for a malformed stream.
    if (fault.why == FramingFault::reason::no_buffer) return report_end_of_link(WSAENOBUFS);

    // First, because an owner that hears of the error drops its log.
    const std::string peer = port_.address_text(peer_address()).substr(0, logged_peer_length);
    log_malformed_stream(peer.empty() ? "localhost" : peer, fault);
    report_end_of_link(malformed_stream_error);
}

void c_strm_tcp_conn_base::report_end_of_link(uint32_t error) {
    // The begun packet can no longer be completed, so it is dropped even if there is no owner left
    // to tell.
    framer_.discard();
    if (const auto owner = this->owner()) owner->accept_error(error);
}

void c_strm_tcp_conn_base::log_failed_call(std::string_view call, uint32_t error) const {
    strm_debug_message(port_.logger(), trace().get(), msg::socket_call_failed, call, error);
}

}  // namespace qv
