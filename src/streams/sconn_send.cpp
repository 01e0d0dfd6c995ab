// The stream connection's sending half: building packets, putting them, and sending a cancel.
#include <algorithm>

#include "streams/liveness_schedule.h"
#include "streams/sconn.h"
#include "utils/checked.h"
#include "utils/message_ids.h"

namespace qv {

size_t c_strm_sconn::send_packet_size() const {
    return std::min(packet_size(), max_send_size_) - port_.header_offset();
}

PacketSource c_strm_sconn::packet_source() {
    return {.pool = pool_,
            .storage = port_.is_local() ? buffer_storage::shared : buffer_storage::heap,
            .header_offset = port_.header_offset()};
}

stream_result c_strm_sconn::make_room(size_t size, packet_type type, scrambling scramble) {
    const stream_result result = new_packet(type, scramble);
    return result == stream_result::ok && size > send_room() ? stream_result::failed : result;
}

stream_result c_strm_sconn::new_packet(packet_type type, scrambling scramble) {
    if (const stream_result result = flush(); result != stream_result::ok) return result;

    building_ = put_channel_.take_spare(packet_size());
    if (!building_) building_ = packet_source().get();
    if (!building_) return stream_result::failed;
    building_->reset(port_.header_offset());

    PacketFlags flags;
    flags.set(packet_flag::scrambled, scramble == scrambling::on || encryption_ == encryption_type::simple);
    write_ = strm_pkt_begin(building_->header(), type, flags);
    write_end_ = building_->header() + std::min(send_packet_size(), building_->room().size());
    return stream_result::ok;
}

stream_result c_strm_sconn::flush() {
    return send_packet({});
}

stream_result c_strm_sconn::end_message() {
    // After a refusal the message has been ended already, and only the put is left to do.
    const bool ended_before = finished_.holds_message_end();
    if (!ended_before) cancel_here_for_tests();
    if (!building_ && !ended_before) {
        const stream_result result = new_packet(packet_type::data, scrambling::off);
        if (result != stream_result::ok) return result;
    }
    const stream_result result = send_packet(packet_flag::end_of_message);
    if (result == stream_result::ok) last_message_discarded_ = std::exchange(message_discarded_, false);
    return result;
}

// In the checked build a test may have the cancel of another thread land after a message was put and before it leaves.
void c_strm_sconn::cancel_here_for_tests() {
    if constexpr (checked_build) {
        std::atomic<int32_t>& countdown = qv_checked_state.messages_until_cancel;
        if (countdown <= 0 || --countdown != 0) return;
        if (void (*const cancel_request)() = qv_checked_state.cancel_request) cancel_request();
    }
}

stream_result c_strm_sconn::send_packet(PacketFlags added_flags) {
    if (is_closed()) return stream_result::closed;
    if (building_ && !finish_packet(added_flags)) return stream_result::failed;
    return put_finished_packets();
}

// Turns the packet under construction into what travels. False when the compressor ran out of buffers.
bool c_strm_sconn::finish_packet(PacketFlags added_flags) {
    uint8_t* header = building_->header();
    strm_pkt_set_flags(header, strm_pkt_flags(header) | added_flags);
    building_->finish_packet(write_);
    write_ = write_end_ = nullptr;

    PacketQueue packets{pool_};
    if (!compression_ || strm_pkt_type(header) != packet_type::data) {
        packets.append(std::move(building_));
    } else if (!compression_->compress(std::move(building_), packets)) {
        return false;
    }
    while (PacketBuffer packet = packets.pop()) {
        if (strm_pkt_flags(packet->header()).has(packet_flag::scrambled)) strm_scramble_packet(packet->packet());
        finished_.append(std::move(packet));
    }
    return true;
}

stream_result c_strm_sconn::put_finished_packets() {
    while (PacketBuffer packet = finished_.pop()) {
        switch (put_data_packet(packet)) {
            case put_result::accepted: break;
            case put_result::out_of_room: finished_.prepend(std::move(packet)); return stream_result::out_of_room;
            case put_result::failed: finished_.clear(); return stream_result::failed;
        }
    }
    return stream_result::ok;
}

put_result c_strm_sconn::put_data_packet(PacketBuffer& packet) {
    const Locked guard{send_lock_};
    // The server would throw it away: nothing counts between a cancel and its acknowledgement.
    if (flow_.has(flow_flag::cancel_sent)) {
        message_discarded_ = true;
        return put_result::accepted;
    }

    forget_resolved_refusal();
    const put_result result = put(packet, room_notice::wanted);
    if (result == put_result::accepted && liveness_on_) last_send_ = strm_now();
    return result;
}

// Under the send lock.
put_result c_strm_sconn::put(PacketBuffer& packet, room_notice notice) {
    const put_result result = put_channel_.put(*transport_, trace_, packet, notice);
    if (result == put_result::out_of_room && notice == room_notice::wanted) flow_.set(flow_flag::out_of_room);
    return result;
}

// The room may come back before the refusal has been noted, which is why each has a flag of its own.
void c_strm_sconn::forget_resolved_refusal() {
    constexpr Flags both{flow_flag::out_of_room, flow_flag::room_again};
    if (flow_.has(both)) flow_.clear(both);
}

void c_strm_sconn::put_complete(PacketBuffer buffer) {
    if (!put_channel_.complete(std::move(buffer))) return;
    flow_.set(flow_flag::room_again);
    notifier_->conn_notifier(stream_indicator::room);
}

PacketBuffer c_strm_sconn::header_only_packet(packet_type type, PacketFlags flags) {
    PacketBuffer packet = packet_source().get();
    if (packet) packet->finish_packet(strm_pkt_begin(packet->header(), type, flags));
    return packet;
}

bool c_strm_sconn::cancel() {
    const bool sent = send_cancel();
    strm_log_msg_if_enabled(log().get(), msg::cancel_requested);
    return sent;
}

bool c_strm_sconn::send_cancel() {
    const Locked guard{send_lock_};
    forget_resolved_refusal();
    if (is_closed() || flow_.load().has_any({flow_flag::cancel_sent, flow_flag::out_of_room})) return false;

    PacketBuffer packet = header_only_packet(packet_type::cancel, {packet_flag::end_of_message, packet_flag::cancel});
    if (!packet) return false;

    // Set first, so that the reader knows of the cancel by the time its acknowledgement can arrive.
    flow_.set(flow_flag::cancel_sent);
    if (put(packet, room_notice::wanted) == put_result::accepted) return true;
    flow_.clear(flow_flag::cancel_sent);
    return false;
}

void c_strm_sconn::discard_unsent() {
    building_.reset();
    write_ = write_end_ = nullptr;
    finished_.clear();
}

}  // namespace qv
