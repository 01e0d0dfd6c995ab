// The stream connection's receiving half on the request's thread: reading and skipping messages.
#include <algorithm>
#include <utility>

#include "streams/sconn.h"
#include "utils/checked.h"
#include "utils/os/clock.h"

namespace qv {
namespace {

// A test that holds its readers back gets them back after this long in any case, so that none can hang.
constexpr uint64_t held_reader_limit_ms = 10000;

}  // namespace

void c_strm_sconn::make_current(PacketBuffer packet) {
    current_ = std::move(packet);
    current_flags_ = current_ ? strm_pkt_flags(current_->header()) : PacketFlags{};
    unread_ = current_ ? strm_pkt_body(current_->packet()) : Bytes{};
}

// Drops the current packet and then each queued one until one for which `wanted` holds is current; with none found,
// none is current. An awaited acknowledgement always stops the search: another thread may have cancelled since the
// caller looked.
template <class Wanted>
c_strm_sconn::taken c_strm_sconn::discard_received_until(Wanted wanted, if_empty reader) {
    const Locked guard{state_lock_};
    for (make_current(received_.pop()); current_; make_current(received_.pop())) {
        if (wanted() || (current_has(packet_flag::cancel_acknowledged) && flow_.has(flow_flag::cancel_sent))) {
            return taken::packet;
        }
    }
    // The end of the link is noted under this lock behind the last packet before it. A transport that reported it
    // hands over nothing more; after a drop a late packet may still come, but it is not waited for.
    if (is_closed()) return taken::link_ended;
    // Under the same lock as the search, or the packet that the reader waits for could slip in unannounced.
    reader_waits_ |= reader == if_empty::await;
    return taken::none_yet;
}

// A transport without a thread of its own hands over what its peer sent only when it is serviced, so it is asked once
// more before the end of its link is believed.
template <class Wanted>
c_strm_sconn::taken c_strm_sconn::take_packet(Wanted wanted, if_empty reader) {
    const taken found = discard_received_until(wanted, reader);
    if (found != taken::link_ended || reading_cut()) return found;
    transport_->service();
    return discard_received_until(wanted, reader);
}

// Whether a reader has more than the end of the link to find.
bool c_strm_sconn::anything_to_read() const {
    if (reading_cut()) return false;
    if (!unread_.empty()) return true;
    const Locked guard{state_lock_};
    return !received_.empty();
}

// In the checked build a test may hold every reader back until its link has ended, so that the end is always
// reported before any of the reply is read.
void c_strm_sconn::hold_reader_for_tests() const {
    if constexpr (checked_build) {
        const uint64_t start = tick_clock_ms();
        while (qv_checked_state.readers_await_link_end && !is_closed()) {
            if (tick_clock_ms() - start >= held_reader_limit_ms) {
                ++qv_checked_state.reader_holds_given_up;
                return;
            }
            sleep_ms(1);
        }
    }
}

// In the checked build a test may have the cancel of another thread land while a request reads its reply, in front of
// the next packet that the reader takes. The cancel sends, so no lock of this connection may be held here.
void c_strm_sconn::cancel_before_packet_for_tests() {
    if constexpr (checked_build) {
        std::atomic<int32_t>& countdown = qv_checked_state.packets_until_cancel;
        if (countdown <= 0 || !unread_.empty() || !anything_to_read() || --countdown != 0) return;
        if (void (*const cancel_request)() = qv_checked_state.cancel_request) cancel_request();
    }
}

stream_result c_strm_sconn::ensure_current_packet() {
    hold_reader_for_tests();
    if (reading_cut()) return stream_result::closed;
    cancel_before_packet_for_tests();
    if (const stream_result result = wait_cancel_ack(); result != stream_result::ok) return result;
    while (pending_skips_ > 0) {
        const stream_result result = skip_to_message_end(skip_mode::current_message, if_empty::await);
        if (result == stream_result::rest_pending) return stream_result::nothing_received;
        if (result != stream_result::ok) return result;
    }
    if (!unread_.empty()) return stream_result::ok;

    const auto worth_reporting = [this] {
        return !unread_.empty() || (current_has(packet_flag::end_of_message) &&
                                    strm_pkt_type(current_->header()) == packet_type::tds_data &&
                                    current_->packet_length() == long_header_size);
    };
    if (const taken found = take_packet(worth_reporting, if_empty::await); found != taken::packet) {
        return found == taken::link_ended ? stream_result::closed : stream_result::nothing_received;
    }
    return current_has(packet_flag::cancel_acknowledged) ? wait_cancel_ack() : stream_result::ok;
}

// An empty packet that ends a message holds no item, so reading goes on behind it.
stream_result c_strm_sconn::prepare_to_read() {
    stream_result result = ensure_current_packet();
    while (result == stream_result::ok && unread_.empty()) result = ensure_current_packet();
    return result;
}

stream_result c_strm_sconn::get_packet(PacketInfo& info) {
    const stream_result result = ensure_current_packet();
    if (result != stream_result::ok) return result;
    info = {.type = strm_pkt_type(current_->header()),
            .flags = current_flags_,
            .length = current_->packet_length(),
            .unread = unread_};
    return result;
}

stream_result c_strm_sconn::skip_message(skip_mode mode) {
    hold_reader_for_tests();
    if (reading_cut()) return stream_result::closed;
    if (pending_skips_ == 0 || mode == skip_mode::current_message) return skip_to_message_end(mode, if_empty::give_up);
    // The message meant is the one behind those that are being skipped already.
    ++pending_skips_;
    return stream_result::rest_pending;
}

stream_result c_strm_sconn::skip_to_message_end(skip_mode mode, if_empty reader) {
    const uint32_t skips = std::max(std::exchange(pending_skips_, 0U), 1U);
    stream_result result = wait_cancel_ack();
    const auto ends_message = [this] { return current_has(packet_flag::end_of_message); };
    const bool current_counts = mode == skip_mode::current_message || !unread_.empty();

    if (result == stream_result::ok && !(current_counts && ends_message())) {
        const taken found = take_packet(ends_message, reader);
        if (found == taken::link_ended) return stream_result::closed;
        if (found == taken::none_yet) {
            pending_skips_ = skips;
            return stream_result::rest_pending;
        }
        result = wait_cancel_ack();
    }
    if (result == stream_result::ok) {
        make_current(nullptr);
        pending_skips_ = skips - 1;
    }
    return result == stream_result::nothing_received ? stream_result::rest_pending : result;
}

// `ok` when no cancel is under way.
stream_result c_strm_sconn::wait_cancel_ack() {
    if (!cancel_under_way()) return stream_result::ok;

    const auto acknowledges = [this] { return current_has(packet_flag::cancel_acknowledged); };
    if (!acknowledges()) {
        const taken found = take_packet(acknowledges, if_empty::await);
        if (found == taken::link_ended) return stream_result::closed;
        if (found == taken::none_yet) return stream_result::nothing_received;
    }

    // The messages that were still to be skipped came before it, and it does not acknowledge the next cancel too.
    pending_skips_ = 0;
    current_flags_.clear(packet_flag::cancel_acknowledged);
    discard_unsent();
    {
        const Locked guard{state_lock_};
        next_begins_message_ = true;
        if (compression_) compression_->reset_compression();
    }
    flow_.clear(flow_flag::cancel_sent);
    // Whatever of the acknowledging message has not arrived yet is left to the next read to discard.
    static_cast<void>(skip_to_message_end(skip_mode::current_message, if_empty::give_up));
    return stream_result::cancelled;
}

// While a cancel is being put its flag is only provisional, so a set flag is read again under the send lock.
bool c_strm_sconn::cancel_under_way() {
    if (!flow_.has(flow_flag::cancel_sent)) return false;
    const Locked guard{send_lock_};
    return flow_.has(flow_flag::cancel_sent);
}

bool c_strm_sconn::message_ready() const {
    if (reading_cut()) return false;
    if (!unread_.empty() && current_has(packet_flag::end_of_message)) return true;
    const Locked guard{state_lock_};
    return received_.holds_message_end();
}

}  // namespace qv
