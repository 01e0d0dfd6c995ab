// Values of more than 250 bytes: a marker, a header with the total, chunks and an end item. A chunk is an item of its
// own or, from protocol 2.10 on, a count followed by raw bytes that fill the packet.
#pragma once

#include <cstdint>

#include "request/presentation.h"
#include "streams/client_setup.h"
#include "utils/try_vector.h"

namespace qv {

// One for each stream connection, used by the request's thread only.
struct a_long_value_state {
    bool sending = false;
    bool receiving = false;
    // The text of a server message is being read, so another message cannot be.
    bool in_server_message = false;
    // Write direct chunks. Both kinds are always accepted.
    bool direct = false;
    // An item of the reply to the request last sent has been read. Once such a reply is read to its end, nothing more
    // of it will come.
    bool reading_reply = false;

    // What is left of the whole value, and of the chunk in the current packet.
    uint32_t outgoing_bytes = 0;
    MutableBytes outgoing_chunk;
    uint32_t incoming_bytes = 0;
    Bytes incoming_chunk;

    // What SQLPresReceiveEnd reports when the value is no longer being read.
    pres_result read_result = pres_result::ok;
};

// The streams layer calls these three: when it creates a connection, destroys it, and knows its protocol version.
bool SQLPresAllocLongState(c_strm_sconn& stream);
void SQLPresFreeLongState(c_strm_sconn& stream);
void SQLPresSetLongMode(c_strm_sconn& stream, uint16_t protocol_minor);

inline constexpr PresentationHooks presentation_hooks{
    .attach = SQLPresAllocLongState, .detach = SQLPresFreeLongState, .set_long_mode = SQLPresSetLongMode};

// The data may be given in pieces of any size; whatever exceeds the total is ignored.
[[nodiscard]] pres_result SQLPresPutLongBegin(c_strm_sconn& stream, item_tag tag, uint32_t total,
                                              scrambling mode = scrambling::off);
[[nodiscard]] pres_result SQLPresPutLongData(c_strm_sconn& stream, Bytes data, scrambling mode = scrambling::off);
[[nodiscard]] pres_result SQLPresPutLongEnd(c_strm_sconn& stream, scrambling mode = scrambling::off);

// For after an item that is a long-value marker.
[[nodiscard]] pres_result SQLPresReceiveBegin(c_strm_sconn& stream, uint32_t& total);

// Fills the buffer as far as the value reaches and returns how far that is. After a failure it returns 0, and
// SQLPresReceiveEnd tells which failure.
uint32_t SQLPresReceiveData(c_strm_sconn& stream, MutableBytes buffer);

// Skips what is left of the value.
[[nodiscard]] pres_result SQLPresReceiveEnd(c_strm_sconn& stream);

// Replaces `text` by the first `limit` bytes of the value that `item` is or announces, and a terminator. Memory is
// claimed as the bytes arrive, never on the word of the peer; when it runs out, `text` is left empty.
[[nodiscard]] pres_result SQLPresReceiveText(c_strm_sconn& stream, const a_item& item, TryVector<char>& text,
                                             uint32_t limit = UINT32_MAX);

}  // namespace qv
