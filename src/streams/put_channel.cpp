/*
 * Keeps a single slot for the put in progress: put claims it through begin_put, and complete frees
 * it. A put that the transport finishes at once is completed here, while a pending one holds the
 * slot until complete is called.
 */
#include "streams/put_channel.h"

#include <utility>

namespace qv {

put_result PutChannel::put(c_strm_conn& transport, c_strm_pktdump& trace, PacketBuffer& packet, room_notice notice) {
    // The first try asks for no notice, since wait_io may free the slot; only a second refusal
    // records the wish.
    if (!begin_put(room_notice::unwanted)) {
        transport.wait_io();
        if (!begin_put(notice)) {
            trace.write_text("c_strm_sconn::put() returning PCE_OUT_OF_ROOM");
            return put_result::out_of_room;
        }
    }

    trace.write(trace_record::sent, packet->packet());
    const transport_result result = transport.put(packet);
    if (result == transport_result::pending) return put_result::accepted;

    // Nobody can have asked for a notice in between, because puts are serialised.
    static_cast<void>(complete(std::move(packet)));
    if (result == transport_result::ok) return put_result::accepted;
    trace.write_text("Last send failed");
    return put_result::failed;
}

// The request is sticky: a later refusal without one does not erase it.
bool PutChannel::begin_put(room_notice notice) {
    const Locked guard{put_lock_};
    if (!std::exchange(outstanding_, true)) return true;
    room_wanted_ |= notice == room_notice::wanted;
    return false;
}

bool PutChannel::complete(PacketBuffer buffer) {
    const Locked guard{put_lock_};
    // A spare already kept stays, and the new buffer is let go.
    if (!spare_) spare_ = std::move(buffer);
    outstanding_ = false;
    return std::exchange(room_wanted_, false);
}

PacketBuffer PutChannel::take_spare(uint16_t packet_size) {
    const Locked guard{put_lock_};
    // An unsuitable spare is dropped, not kept for later, and the caller gets null.
    if (spare_ && (spare_->in_use() || spare_->packet_size() != packet_size)) spare_.reset();
    return std::move(spare_);
}

bool PutChannel::outstanding() const {
    const Locked guard{put_lock_};
    return outstanding_;
}

}  // namespace qv
