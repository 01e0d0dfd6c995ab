// Liveness: a side that has been silent for a third of the time-out sends a small packet, and one that hears nothing
// for the whole time-out drops the connection. Over shared memory the peer process itself is watched instead.
#include <algorithm>

#include "streams/link_manager.h"
#include "streams/sconn.h"
#include "utils/message_ids.h"

namespace qv {
namespace {

constexpr int64_t peer_check_period_ms = 5000;

}  // namespace

int16_t c_strm_sconn::liveness_timeout() const {
    return port_.supports_liveness() ? liveness_timeout_.load() : int16_t{0};
}

void c_strm_sconn::start_liveness() {
    last_receive_ = last_send_ = strm_now();
    if (is_closed()) return;
    if (const int16_t timeout = liveness_timeout_; timeout > 0) {
        liveness_interval_ = liveness_interval(timeout);
        liveness_on_ = port_.supports_liveness();
        manager_.register_liveness(timeout);
    }
    manager_.want_liveness_run();
    manager_.controller().wake();
}

LivenessStep c_strm_sconn::check_liveness(int64_t now) {
    if (is_closed()) return {};
    if (!port_.is_local()) return liveness_on_ ? check_network_liveness(now) : LivenessStep{};
    if (transport_->peer_alive()) return {.next_due = now + peer_check_period_ms};
    note_loss();
    drop_for_dead_peer(log_sink::first);
    return {};
}

LivenessStep c_strm_sconn::check_network_liveness(int64_t now) {
    const int16_t timeout = liveness_timeout_;
    const int64_t interval = liveness_interval_ * ms_per_second;

    if (now <= last_receive_ + timeout * ms_per_second) {
        const bool due = last_send_ + interval <= now;
        if (due) send_liveness(now);
        return {.next_due = std::min(port_.next_timeout(), last_send_ + interval), .sent = due};
    }

    // When this process has not been running, the silence says nothing about the peer.
    if (now - last_send_ > 2 * interval) {
        send_liveness(now);
        last_receive_ = now;
        return {.next_due = now + interval, .sent = true};
    }

    strm_log_msg(log().get(), msg::liveness_timed_out, timeout);
    note_loss();
    trace_.write_text("Dropping connecting due to liveness timeout");
    drop();
    return {};
}

void c_strm_sconn::send_liveness(int64_t now) {
    last_send_ = now;
    PacketBuffer packet = header_only_packet(packet_type::liveness, {});
    if (!packet) return trace_.write_text("send_liveness get_buffer failed");

    // The controller's thread serves every connection, so it must not wait behind a request that is stuck in a send.
    put_result result = put_result::out_of_room;
    if (const TryLocked guard{send_lock_}) result = put(packet, room_notice::unwanted);
    if (result != put_result::accepted) {
        trace_.write_text("liveness put failed (rc=" + std::to_string(to_underlying(result)) + ")");
    }
}

// A reader that waits when the link ends is woken for what came before, so it must not be turned away meanwhile.
bool c_strm_sconn::check_peer_alive() {
    if (is_closed()) return anything_to_read();
    if (state_ != sconn_state::created && !transport_->peer_alive()) drop_for_dead_peer(log_sink::second);
    return true;
}

void c_strm_sconn::drop_for_dead_peer(log_sink sink) {
    strm_log_msg_v(sink, log().get(), msg::peer_process_gone, {});
    trace_.write_text("Dropping shmem connection since other side's process is gone");
    drop();
}

}  // namespace qv
