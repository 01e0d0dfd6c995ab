#include "streams/transport/spx/connection.h"

#include <utility>

#include "streams/transport/spx/port.h"
#include "utils/message_ids.h"

namespace qv {

c_strm_spx_conn::c_strm_spx_conn(spx_pconn& port, c_net_socket socket, const IpxAddress& peer, DebugLogClient* log)
    : c_strm_conn{port.context().pools.default_pool(), {link_protocol::spx, ipx_addr_format(peer)}},
      port_{port},
      socket_{std::move(socket)} {
    set_trace(log);
}

c_strm_spx_conn::~c_strm_spx_conn() {
    port_.window().unwatch(socket_);
    close();
}

bool c_strm_spx_conn::prepare() {
    return port_.window().watch(socket_, *this);
}

void c_strm_spx_conn::on_socket_event(socket_event event) {
    if (event == socket_event::readable || event == socket_event::closed) receive();
    if (event == socket_event::writable) continue_pending_send();
}

transport_result c_strm_spx_conn::receive() {
    const Locked guard{receive_lock_};
    transport_result result = transport_result::ok;
    while (result == transport_result::ok) {
        const auto owner = this->owner();
        if (!owner) break;
        result = receive_packet(owner);
    }
    return result == transport_result::failed ? result : transport_result::ok;
}

// No buffer is kept for the next packet: the packet size may have grown by the time it comes.
transport_result c_strm_spx_conn::receive_packet(const OwnerCall& owner) {
    PacketBuffer packet = pool().get_buffer(buffer_storage::heap);
    uint32_t error = WSAENOBUFS;
    if (packet) {
        const c_net_socket::Count count = socket_.recv(packet->room());
        if (count && *count != 0) {
            packet->set_packet_length(*count);
            if (!owner->on_packet(std::move(packet))) clear_owner();
            return transport_result::ok;
        }
        error = count ? orderly_close : socket_.last_error();
    }
    if (error == WSAEWOULDBLOCK || error == WSAEINPROGRESS) return transport_result::pending;
    owner->accept_error(error);
    return transport_result::failed;
}

transport_result c_strm_spx_conn::put(PacketBuffer& packet) {
    const Locked guard{send_lock_};
    unsent_ = packet->packet();
    const transport_result result = send_unsent();
    if (result == transport_result::pending) pending_ = std::move(packet);
    return result;
}

// A socket announces that it has become writable only after it has refused something, so it is offered the rest at
// once.
transport_result c_strm_spx_conn::send_unsent() {
    while (!unsent_.empty()) {
        const c_net_socket::Count sent = socket_.send_some(unsent_);
        if (sent == 0U) return transport_result::pending;
        if (sent) {
            unsent_ = unsent_.subspan(*sent);
            continue;
        }
        const uint32_t error = socket_.last_error();
        if (error == WSAEWOULDBLOCK) return transport_result::pending;
        strm_debug_message(port_.logger(), trace().get(), msg::spx_call_failed, "send()", error);
        return transport_result::failed;
    }
    return transport_result::ok;
}

transport_result c_strm_spx_conn::continue_pending_send() {
    Locked guard{send_lock_};
    if (!pending_) return transport_result::ok;
    const transport_result result = send_unsent();
    if (result == transport_result::pending) return result;
    PacketBuffer finished = std::move(pending_);
    guard.release();

    if (const auto owner = this->owner()) owner->put_complete(std::move(finished));
    return result;
}

transport_result c_strm_spx_conn::put_blocking(const c_strm_buffer* packet) {
    socket_.set_blocking(true);
    bool sent = continue_pending_send() == transport_result::ok;
    if (sent && packet != nullptr) {
        const Locked guard{send_lock_};
        sent = socket_.send_all(packet->packet()).has_value();
    }
    const bool restored = socket_.set_blocking(false);
    return sent && (restored || packet == nullptr) ? transport_result::ok : transport_result::failed;
}

// The receive lock keeps a receive from meeting the socket while it blocks, which a socket may only once it announces
// no more events. An event that is being handled is waited for at deletion, where no lock is held.
void c_strm_spx_conn::close() {
    Locked guard{receive_lock_};
    if (std::exchange(closing_, true)) return;
    port_.window().silence(socket_);
    put_blocking(nullptr);
    socket_.shutdown(shutdown_direction::both);

    if (const auto owner = this->owner()) {
        owner->accept_error(orderly_close);
        strm_debug_message(port_.logger(), trace().get(), msg::transport_connection_closed);
        clear_owner();
    }
    set_trace(nullptr);
    guard.release();
    mark_closed();
}

}  // namespace qv
