// The presentation layer: requests and replies as tagged items on a stream connection. An item is a length byte, a tag
// and up to 250 bytes of data, and never spans packets; anything longer travels as a long value.
//
// Except for SQLPresCancel everything runs on the request's thread, and waits there for room or for data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "request/tags.h"
#include "streams/sconn.h"
#include "utils/bytes.h"

namespace qv {

enum class pres_result : uint8_t {
    ok = 0,
    failure = 2,
    closed = 5,
    // The request's notifier would not wait any longer.
    wait_refused = 6,
    // The server has acknowledged a cancel.
    cancelled = 7,
    // The server broke off its reply; a status follows.
    interrupted = 8,
};

inline constexpr uint8_t max_item_data = 250;

// The length that an item claims when it only announces a long value.
inline constexpr uint8_t long_value_marker = 251;

// One received item. Its data lies in the packet and is good only until the next receive.
struct a_item {
    [[nodiscard]] bool is_inline() const { return length <= max_item_data; }
    [[nodiscard]] bool is_long() const { return length == long_value_marker; }

    item_tag tag = item_tag::end;
    // The length byte less 1. Values above the marker have no meaning.
    uint8_t length = 0;
    // Empty unless the item is inline.
    Bytes data;
};

// Reserves an item of at most 250 data bytes in the packet. The caller fills `data` before it puts anything else.
[[nodiscard]] pres_result SQLPresPutItem(c_strm_sconn& stream, item_tag tag, uint8_t size, MutableBytes& data,
                                         scrambling mode = scrambling::off);

[[nodiscard]] pres_result SQLPresPutTag(c_strm_sconn& stream, item_tag tag, scrambling mode = scrambling::off);
[[nodiscard]] pres_result SQLPresPutInt(c_strm_sconn& stream, item_tag tag, uint32_t value,
                                        scrambling mode = scrambling::off);

// One item when the bytes fit into it, else a long value.
[[nodiscard]] pres_result SQLPresPutBytes(c_strm_sconn& stream, item_tag tag, Bytes data,
                                          scrambling mode = scrambling::off);

// As SQLPresPutBytes, for a value made of two pieces.
[[nodiscard]] pres_result SQLPresPutJoined(c_strm_sconn& stream, item_tag tag, Bytes first, Bytes second,
                                           scrambling mode = scrambling::off);

// A string item. Null counts as the empty text.
[[nodiscard]] pres_result SQLPresPutString(c_strm_sconn& stream, const char* text, scrambling mode = scrambling::off);

// Sends the packet built so far, if there is one, without ending the request.
[[nodiscard]] pres_result SQLPresFlush(c_strm_sconn& stream);

// Ends the request and sends what is left of it.
[[nodiscard]] pres_result SQLPresSyncPoint(c_strm_sconn& stream);

// Whether a cancel threw away the request that the last sync point ended, or a part of it, before it left. The server
// then acts on none of it, and only acknowledges the cancel.
[[nodiscard]] inline bool SQLPresRequestDiscarded(const c_strm_sconn& stream) {
    return stream.last_message_discarded();
}

// The next item of the reply. Server messages on the way go to the streams client's message callback. Reading on
// after the reply has ended is a failure, since the server sends nothing more for the request.
[[nodiscard]] pres_result SQLPresReceive(c_strm_sconn& stream, a_item& item);

// For a reader that takes whole items straight from the packet: the bytes from which SQLPresReceive would read the next
// items. Empty whenever it would have to do more than step over them.
[[nodiscard]] inline Bytes SQLPresUnreadInPlace(const c_strm_sconn& stream) {
    return stream.unread_in_place();
}

// Steps over items taken from SQLPresUnreadInPlace, as receiving them would. None of them may be a server message or an
// interruption, which SQLPresReceive acts on.
void SQLPresConsumeInPlace(c_strm_sconn& stream, size_t count);

// The acknowledgement of a cancel, which may follow the reply that it cut short or that was complete already.
[[nodiscard]] pres_result SQLPresReceiveAcknowledgement(c_strm_sconn& stream, a_item& item);

enum class reply_state : uint8_t { no, yes, closed };

// Whether the reply has been read to its end.
[[nodiscard]] reply_state SQLPresReplyDone(c_strm_sconn& stream);

// Whether a whole reply can be read without waiting.
[[nodiscard]] reply_state SQLPresReplyPending(c_strm_sconn& stream);

// Whether the link has ended: nothing more can be sent, while what arrived before the end is still read.
[[nodiscard]] inline bool SQLPresLinkEnded(const c_strm_sconn& stream) {
    return stream.is_closed();
}

enum class resync : bool {
    // A reply that is no longer wanted and has not been read to its end, or not even begun.
    abandon_pending,
    // The reply being read, of which nothing may be left.
    after_error,
};

// Discards the rest of a reply. What has not arrived yet is discarded when it does.
[[nodiscard]] pres_result SQLPresReSync(c_strm_sconn& stream, resync mode);

// Asks the server to cancel the running request. For any thread.
[[nodiscard]] pres_result SQLPresCancel(c_strm_sconn& stream);

// Raise the stream's state to "closing" and to "aborting", which decide how the loss of the link is reported.
void SQLPresClose(c_strm_sconn& stream);
void SQLPresAbort(c_strm_sconn& stream);

// The name of the server that the stream reached; empty when it is not known.
[[nodiscard]] std::string_view SQLPresGetServerName(const c_strm_sconn& stream);

}  // namespace qv
