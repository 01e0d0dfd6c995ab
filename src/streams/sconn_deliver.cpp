// The stream connection's receiving half on the transport's thread: checking, decoding and queueing packets.
#include <utility>

#include "streams/liveness_schedule.h"
#include "streams/sconn.h"
#include "utils/checked.h"
#include "utils/message_ids.h"

namespace qv {
namespace {

// What a received buffer claims to hold. A buffer too short for a header claims nothing.
struct ReceivedHeader {
    explicit ReceivedHeader(Bytes packet) : stored_length{packet.size()} {
        ByteReader in{packet};
        type = in.le<packet_type>();
        flags = PacketFlags::from_bits(in.u8());
        length = in.be_u16();
    }

    [[nodiscard]] size_t shortest_length() const {
        // The reply is an item, so it has at least a length byte.
        if (type == packet_type::app_connect) return short_header_size + 1;
        const bool has_coded_body = flags.has_any({packet_flag::scrambled, packet_flag::deflated});
        return has_coded_body ? strm_pkt_header_size(type) : short_header_size;
    }

    [[nodiscard]] bool length_is_sound() const { return length == stored_length && length >= shortest_length(); }

    size_t stored_length;
    packet_type type;
    PacketFlags flags;
    uint16_t length;
};

}  // namespace

bool c_strm_sconn::on_packet(PacketBuffer packet) {
    if constexpr (checked_build) ++qv_checked_state.packets_received;
    if (liveness_on_) last_receive_ = strm_now();
    trace_.write(trace_record::received, packet->packet());
    // Once the transport has reported the end of its link, what still comes, such as the rest of a read behind a
    // malformed packet, is not to be read. After a drop the transport may still hand over what its peer sent before.
    if (state_ >= sconn_state::error || reading_cut()) return false;

    const ReceivedHeader header{packet->packet()};
    if (header.length_is_sound()) {
        switch (header.type) {
            case packet_type::liveness: return true;
            case packet_type::app_connect: return on_app_connect_reply(std::move(packet));
            case packet_type::data:
            case packet_type::tds_data:
                if (on_data_packet(std::move(packet))) return true;
                break;
            default: break;
        }
    }
    strm_log_msg(log().get(), msg::packet_invalid, header.type, header.stored_length, header.length);
    accept_error(malformed_stream_error);
    return false;
}

bool c_strm_sconn::on_app_connect_reply(PacketBuffer packet) {
    if (!strm_pkt_flags(packet->header()).has(packet_flag::scrambled)) {
        strm_log_msg(log().get(), msg::app_connect_not_scrambled);
        accept_error(0);
        return false;
    }
    strm_unscramble_packet(packet->packet());
    ByteReader item{strm_pkt_body(packet->packet())};
    item.skip(1);
    TryVector<uint8_t> record;
    if (!record.append(item.rest())) {
        accept_error(0);
        return false;
    }
    {
        const Locked guard{state_lock_};
        if (app_connect_reply_) return true;
        app_connect_reply_ = std::move(record);
        next_begins_message_ = true;
    }
    notifier_->conn_notifier(stream_indicator::app_connect_reply);
    return true;
}

bool c_strm_sconn::on_data_packet(PacketBuffer packet) {
    const PacketFlags flags = strm_pkt_flags(packet->header());
    if (flags.has(packet_flag::scrambled)) {
        strm_unscramble_packet(packet->packet());
    } else if (encryption_ == encryption_type::simple) {
        strm_log_msg(log().get(), msg::packet_not_scrambled);
        return false;
    }

    Locked guard{state_lock_};
    const delivery outcome = enqueue(std::move(packet));
    stream_indicator news = outcome == delivery::queued ? note_arrival(flags) : stream_indicator::none;
    if (news == stream_indicator::data && arrivals_held_) {
        reader_wake_held_ = true;
        news = stream_indicator::none;
    }
    guard.release();

    if (news != stream_indicator::none) notifier_->conn_notifier(news);
    if (outcome == delivery::compression_off) strm_log_msg(log().get(), msg::packet_compressed_unexpectedly);
    if (outcome == delivery::inflate_failed) strm_log_msg(log().get(), msg::packet_inflate_failed);
    return outcome == delivery::queued;
}

// Under the state lock.
c_strm_sconn::delivery c_strm_sconn::enqueue(PacketBuffer packet) {
    if (!strm_pkt_flags(packet->header()).has(packet_flag::deflated)) {
        if (compression_) compression_->on_plain_packet(packet->packet_length());
        received_.append(std::move(packet));
        return delivery::queued;
    }
    if (!compression_) return delivery::compression_off;
    if (strm_pkt_type(packet->header()) != packet_type::data) return delivery::not_inflatable;
    // Of a packet that cannot be inflated whole nothing is read, not even the items that came out before the failure.
    PacketQueue inflated{pool_};
    if (!compression_->decompress(std::move(packet), inflated)) return delivery::inflate_failed;
    while (PacketBuffer piece = inflated.pop()) received_.append(std::move(piece));
    return delivery::queued;
}

void c_strm_sconn::begin_arrivals() {
    const Locked guard{state_lock_};
    arrivals_held_ = true;
}

void c_strm_sconn::end_arrivals() {
    Locked guard{state_lock_};
    arrivals_held_ = false;
    const bool wake = std::exchange(reader_wake_held_, false);
    guard.release();
    if (wake) notifier_->conn_notifier(stream_indicator::data);
}

// Under the state lock. A packet in the middle of a message wakes nobody unless a reader has run dry.
stream_indicator c_strm_sconn::note_arrival(PacketFlags flags) {
    const bool begins_message = std::exchange(next_begins_message_, flags.has(packet_flag::end_of_message));
    if (std::exchange(reader_waits_, false)) return stream_indicator::data;
    return begins_message ? stream_indicator::new_message : stream_indicator::none;
}

}  // namespace qv
