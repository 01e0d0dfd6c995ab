#include "streams/transport/shm/connection.h"

#include <utility>

#include "utils/message_ids.h"

namespace qv {

c_strm_shm_conn::c_strm_shm_conn(c_strm_buffer_pool& pool, strm_logger logger, ShmClientEnd client, ShmServerEnd server)
    : c_strm_conn{pool, {.protocol = link_protocol::shared_memory}},
      logger_{logger},
      client_{std::move(client)},
      server_{std::move(server)} {}

c_strm_shm_conn::~c_strm_shm_conn() {
    if (!is_closed()) close();
}

transport_result c_strm_shm_conn::receive() {
    return client_.mailbox->is_closed() ? transport_result::closed : transport_result::ok;
}

transport_result c_strm_shm_conn::put(PacketBuffer& packet) {
    if (client_.mailbox->is_closed()) return transport_result::closed;

    Locked guard{lock_};
    const ring_result result = post(*packet);
    if (result == ring_result::full) {
        pending_ = std::move(packet);
        return transport_result::pending;
    }
    guard.release();

    if (result == ring_result::was_empty) signal_server();
    return result == ring_result::broken ? transport_result::closed : transport_result::ok;
}

// Under the lock. The server never learns of a packet that was not posted, so it would never give its buffer back.
ring_result c_strm_shm_conn::post(c_strm_buffer& packet) {
    const ring_result result = client_.mailbox->send({packet.hand_to(*server_.process), client_.process});
    if (result == ring_result::full || result == ring_result::broken) packet.reclaim();
    return result;
}

// What the server posted before it closed the mailbox is delivered before the end of the link. A close seen only
// after the ring was emptied may have followed more packets, so the ring is emptied once more.
void c_strm_shm_conn::service() {
    bool closed = false;
    do {
        closed = client_.mailbox->is_closed();
        while (deliver_next()) {
        }
    } while (!closed && client_.mailbox->is_closed());
    if (closed) return report_loss();
    retry_pending();
}

// False when there is nothing more to deliver, or nobody to deliver it to.
bool c_strm_shm_conn::deliver_next() {
    const auto owner = this->owner();
    if (!owner) return false;

    ShmRingEntry entry;
    Locked guard{lock_};
    const ring_result result = client_.mailbox->receive(entry);
    guard.release();

    if (result == ring_result::broken) report_loss();
    if (result == ring_result::broken || result == ring_result::empty) return false;
    if (result == ring_result::was_full) signal_server();

    PacketBuffer packet = pool().get_buffer(buffer_storage::shared);
    if (!packet || !packet->attach_remote(entry.buffer, *server_.process)) {
        // The packets before this one stay readable, as behind any other end of the link.
        strm_debug_message(logger_, trace().get(), msg::shared_memory_failed, "reference_rem_data");
        owner->close(close_mode::broken);
        clear_owner();
        return false;
    }
    if (!owner->on_packet(std::move(packet))) clear_owner();
    return true;
}

void c_strm_shm_conn::retry_pending() {
    const auto owner = this->owner();
    Locked guard{lock_};
    if (!owner) pending_.reset();
    if (!pending_) return;

    const ring_result result = post(*pending_);
    if (result == ring_result::full) return;
    PacketBuffer packet = std::move(pending_);
    guard.release();

    if (result == ring_result::broken) return report_loss();
    if (result == ring_result::was_empty) signal_server();
    owner->put_complete(std::move(packet));
}

void c_strm_shm_conn::report_loss() {
    if (const auto owner = this->owner()) owner->accept_error(0);
    clear_owner();
}

void c_strm_shm_conn::signal_server() const {
    auto& flags = server_.registration.as<RegistrationSection>();
    flags.signalled[server_.slot] = 1;
    flags.any_signalled = 1;
    c_strm_inter_event::Set(server_.event.get());
}

void c_strm_shm_conn::close() {
    if (client_.mailbox->close()) signal_server();
    c_strm_inter_event::Set(client_.event);
    mark_closed();
    set_trace(nullptr);
}

}  // namespace qv
