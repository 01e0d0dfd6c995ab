/*
 * Packs items into packets, takes received ones apart, and turns stream results into presentation
 * results, waiting through the notifier when there is no room or no data. Outgoing items are
 * placed by SQLPresPutItem; incoming ones pass through do_recv, and SQLPresReceive repeats it
 * until it has something other than a server message to return. The reading_reply flag connects
 * the two directions: the sync point clears it, reading an item sets it, and do_recv uses it to
 * tell a finished reply from one still to come.
 */
#include "request/presentation.h"

#include <utility>

#include "request/long_value.h"
#include "streams/streams.h"

namespace qv {
namespace {

// The callback learns the length of a message in 16 bits.
constexpr uint32_t max_server_message = UINT16_MAX;

// How a trace line names a failed receive or send.
constexpr std::string_view receive_operation = "do_recv";
constexpr std::string_view send_operation = "do_send";

pres_result logged(c_strm_sconn& stream, std::string_view operation, pres_result result) {
    stream.trace_error(operation, to_underlying(result));
    return result;
}

// Logs just the results that no other case names. A refused wait is left to with_logged_waits, so
// a flush or sync point that is refused writes no trace line here.
pres_result SQLPresMapStreamResult(c_strm_sconn& stream, std::string_view operation, stream_result result) {
    switch (result) {
        case stream_result::ok:
        case stream_result::rest_pending: return pres_result::ok;
        case stream_result::closed: return pres_result::closed;
        case stream_result::cancelled: return pres_result::cancelled;
        case stream_result::out_of_room:
        case stream_result::nothing_received: return pres_result::wait_refused;
        default: return logged(stream, operation, pres_result::failure);
    }
}

// Repeats a stream operation for as long as it has no room or no data and the notifier is willing to wait.
template <class Attempt>
pres_result with_waits(c_strm_sconn& stream, std::string_view operation, Attempt attempt) {
    // The first attempt is made before any wait, and a wait that succeeds only leads to another
    // attempt, whose result is tested afresh.
    stream_result result = attempt();
    if (result == stream_result::ok) return pres_result::ok;
    while ((result == stream_result::out_of_room || result == stream_result::nothing_received) &&
           stream.notifier().wait(c_strm_notifier::no_deadline)) {
        result = attempt();
    }
    return SQLPresMapStreamResult(stream, operation, result);
}

template <class Attempt>
pres_result with_logged_waits(c_strm_sconn& stream, std::string_view operation, Attempt attempt) {
    const pres_result result = with_waits(stream, operation, attempt);
    return result == pres_result::wait_refused ? logged(stream, operation, result) : result;
}

pres_result do_recv(c_strm_sconn& stream, a_item& item) {
    a_long_value_state& state = *stream.long_state();
    // A server that ends its reply short would otherwise be waited for until the next message, which never comes.
    const bool reply_over = state.reading_reply && stream.at_message_end();
    StreamItem raw;
    const pres_result result = with_logged_waits(stream, receive_operation, [&] {
        const stream_result received = stream.receive(raw);
        // Turning the result into a failure ends the loop in with_waits before it asks the
        // notifier to wait.
        if (received == stream_result::nothing_received && reply_over) return stream_result::failed;
        // The length byte counts the tag, so 0 would leave no tag to read, and taking 1 off it
        // would wrap to 255.
        return received == stream_result::ok && raw.length_byte == 0 ? stream_result::failed : received;
    });
    // An acknowledged cancel ends a long value in either direction: SQLPresPutLongData puts no
    // more of it, and SQLPresReceiveEnd does not wait for its end item.
    if (result == pres_result::cancelled) state.sending = state.receiving = false;
    if (result != pres_result::ok) return result;
    state.reading_reply = true;

    item.tag = item_tag{raw.data.front()};
    // A length byte of 5 means the tag and 4 bytes of data; 252 gives 251, the long-value marker.
    item.length = raw.length_byte - 1;
    item.data = raw.data.subspan(1);
    return item.tag == item_tag::interruption ? pres_result::interrupted : pres_result::ok;
}

// A message may come between the chunks of a long value and have a long text of its own.
pres_result receive_message_text(c_strm_sconn& stream, TryVector<char>& text) {
    a_long_value_state& state = *stream.long_state();
    // Reading a long message text overwrites the receiving fields, so the outer value's progress
    // is kept aside. The copy predates the flag set next, so restoring it also clears that flag.
    const a_long_value_state suspended = state;
    state.in_server_message = true;

    a_item item;
    pres_result result = do_recv(stream, item);
    // This call bypasses SQLPresReceive, so a message in place of the text is caught here. One
    // between the chunks of the text is caught by the flag in pass_on_server_message.
    if (result == pres_result::ok && item.tag == item_tag::server_message) {
        result = logged(stream, receive_operation, pres_result::failure);
    }
    if (result == pres_result::ok) result = SQLPresReceiveText(stream, item, text, max_server_message);

    state = suspended;
    // The position in the stream is no longer known, so the outer value cannot be resumed.
    if (result != pres_result::ok) state.receiving = false;
    return result;
}

// The header holds a type of one byte and a value of four. The item with the text follows it.
pres_result pass_on_server_message(c_strm_sconn& stream, const a_item& header) {
    ByteReader in{header.data};
    const uint8_t type = in.u8();
    const uint32_t value = in.le_u32();
    if (!in.ok() || stream.long_state()->in_server_message)
        return logged(stream, receive_operation, pres_result::failure);

    TryVector<char> text;
    // The text is read even when no handler is set, since it stands before the next item of the
    // reply.
    const pres_result result = receive_message_text(stream, text);
    const ServerMessageCallback callback = StrmGetMessageCallback(stream);
    // The text is empty here when memory ran out; the message is then dropped and the reply read
    // on.
    if (result == pres_result::ok && !text.empty() && callback.handler != nullptr) {
        // The length leaves out the terminator. At the limit the size is 65536, and 65535 still
        // fits into 16 bits.
        callback.handler(callback.context, StrmGetMessageContext(stream), type, value,
                         static_cast<uint16_t>(text.size() - 1), text.data(), stream.log().get());
    }
    return result;
}

// A positive answer comes before the state of the link, so a reply that arrived before the link
// closed still counts.
reply_state reply_state_of(const c_strm_sconn& stream, bool answer) {
    if (answer) return reply_state::yes;
    return stream.is_closed() ? reply_state::closed : reply_state::no;
}

}  // namespace

pres_result SQLPresPutItem(c_strm_sconn& stream, item_tag tag, uint8_t size, MutableBytes& data, scrambling mode) {
    uint8_t* place = nullptr;
    const pres_result result = with_logged_waits(
        stream, send_operation, [&] { return stream.reserve_item(size + 1, place, packet_type::data, mode); });
    if (result != pres_result::ok) return result;
    *place = to_underlying(tag);
    // The marker 251 is passed as a size too: the item then claims 252 in its length but has no
    // data, so the span is empty.
    data = {place + 1, size <= max_item_data ? size : 0U};
    return pres_result::ok;
}

pres_result SQLPresPutTag(c_strm_sconn& stream, item_tag tag, scrambling mode) {
    return SQLPresPutBytes(stream, tag, {}, mode);
}

pres_result SQLPresPutInt(c_strm_sconn& stream, item_tag tag, uint32_t value, scrambling mode) {
    MutableBytes data;
    const pres_result result = SQLPresPutItem(stream, tag, sizeof value, data, mode);
    ByteWriter{data}.le_u32(value);
    return result;
}

pres_result SQLPresPutBytes(c_strm_sconn& stream, item_tag tag, Bytes data, scrambling mode) {
    return SQLPresPutJoined(stream, tag, data, {}, mode);
}

pres_result SQLPresPutJoined(c_strm_sconn& stream, item_tag tag, Bytes first, Bytes second, scrambling mode) {
    const size_t total = first.size() + second.size();
    // Pieces of 100 and 150 bytes make one item of 250; one byte more makes a long value.
    if (total <= max_item_data) {
        MutableBytes data;
        const pres_result result = SQLPresPutItem(stream, tag, static_cast<uint8_t>(total), data, mode);
        ByteWriter{data}.bytes(first).bytes(second);
        return result;
    }
    // The header carries the total in 32 bits. Checking before the first put leaves no
    // half-written value in the request.
    if (!std::in_range<uint32_t>(total)) return logged(stream, send_operation, pres_result::failure);

    pres_result result = SQLPresPutLongBegin(stream, tag, static_cast<uint32_t>(total), mode);
    if (result == pres_result::ok) result = SQLPresPutLongData(stream, first, mode);
    if (result == pres_result::ok) result = SQLPresPutLongData(stream, second, mode);
    return result == pres_result::ok ? SQLPresPutLongEnd(stream, mode) : result;
}

pres_result SQLPresPutString(c_strm_sconn& stream, const char* text, scrambling mode) {
    return SQLPresPutBytes(stream, item_tag::string, bytes_of(text != nullptr ? text : ""), mode);
}

pres_result SQLPresFlush(c_strm_sconn& stream) {
    return with_waits(stream, "SQLPresFlush", [&] { return stream.flush(); });
}

pres_result SQLPresSyncPoint(c_strm_sconn& stream) {
    const pres_result result = with_waits(stream, "SQLPresSyncPoint", [&] { return stream.end_message(); });
    // Until the new reply begins, the stream may still stand at the end of the previous one, which
    // do_recv must not take for the end of this one.
    if (result == pres_result::ok) stream.long_state()->reading_reply = false;
    return result;
}

void SQLPresConsumeInPlace(c_strm_sconn& stream, size_t count) {
    // Nothing was read, so the reply must not count as begun.
    if (count == 0) return;
    stream.long_state()->reading_reply = true;
    stream.consume_in_place(count);
}

pres_result SQLPresReceiveAcknowledgement(c_strm_sconn& stream, a_item& item) {
    // With the flag still set after a complete reply, do_recv would fail when nothing has arrived
    // yet, where it has to wait for the acknowledgement.
    stream.long_state()->reading_reply = false;
    return SQLPresReceive(stream, item);
}

pres_result SQLPresReceive(c_strm_sconn& stream, a_item& item) {
    for (;;) {
        pres_result result = do_recv(stream, item);
        if (result != pres_result::ok || item.tag != item_tag::server_message) return result;
        result = pass_on_server_message(stream, item);
        if (result != pres_result::ok) return result;
    }
}

reply_state SQLPresReplyDone(c_strm_sconn& stream) {
    return reply_state_of(stream, stream.at_message_end());
}

reply_state SQLPresReplyPending(c_strm_sconn& stream) {
    return reply_state_of(stream, stream.message_ready());
}

pres_result SQLPresReSync(c_strm_sconn& stream, resync mode) {
    const skip_mode skip = mode == resync::after_error ? skip_mode::current_message : skip_mode::unread_message;
    // The skip is tried once without waiting, and a rest that is still pending counts as ok.
    return SQLPresMapStreamResult(stream, "SQLPresReSync", stream.skip_message(skip));
}

// Leaves the long-value state alone, as it belongs to the request's thread, which updates it in
// do_recv when the acknowledgement arrives.
pres_result SQLPresCancel(c_strm_sconn& stream) {
    return stream.cancel() ? pres_result::ok : logged(stream, "SQLPresCancel", pres_result::failure);
}

void SQLPresClose(c_strm_sconn& stream) {
    stream.set_state(sconn_state::closing);
}

void SQLPresAbort(c_strm_sconn& stream) {
    stream.begin_abort();
}

std::string_view SQLPresGetServerName(const c_strm_sconn& stream) {
    return stream.name();
}

}  // namespace qv
