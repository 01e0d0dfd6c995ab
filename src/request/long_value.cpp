/*
 * Sends and receives values too long for one item, keeping the progress in the stream's
 * a_long_value_state between calls. A sender calls begin, data as often as needed, then end; a
 * receiver does the same with its three functions after a marker item. The data functions open or
 * fetch a chunk only when the current one is used up, so the caller's pieces need not match the
 * chunks. SQLPresReceiveText runs the whole receiving sequence for one text, or copies an inline
 * item.
 */
#include "request/long_value.h"

#include <algorithm>
#include <optional>

namespace qv {
namespace {

constexpr uint16_t first_minor_with_direct_chunks = 10;

// A direct chunk is not begun in less room than this.
constexpr size_t min_direct_room = 24;

// A text of a length that only the peer vouches for is read in steps of this size.
constexpr uint32_t text_step = 0x4000;

// Takes the smaller of what is left and 250 bytes, so 600 bytes go out as chunks of 250, 250 and
// 100.
pres_result open_inline_chunk(c_strm_sconn& stream, a_long_value_state& state, scrambling mode) {
    const auto size = static_cast<uint8_t>(std::min<uint32_t>(state.outgoing_bytes, max_item_data));
    return SQLPresPutItem(stream, item_tag::inline_chunk, size, state.outgoing_chunk, mode);
}

pres_result open_direct_chunk(c_strm_sconn& stream, a_long_value_state& state, scrambling mode) {
    // The count and its raw bytes must share a packet, so a nearly full one is sent first.
    pres_result result = stream.send_room() < min_direct_room ? SQLPresFlush(stream) : pres_result::ok;
    MutableBytes count;
    if (result == pres_result::ok)
        result = SQLPresPutItem(stream, item_tag::direct_chunk, sizeof(uint16_t), count, mode);
    if (result != pres_result::ok) return result;

    // The room is measured after the count item is placed, since that item uses some of it. With
    // 1000 bytes left and room for 400, the count is 400 and SQLPresPutLongData opens another
    // chunk for the other 600.
    const auto size = static_cast<uint16_t>(std::min<size_t>(state.outgoing_bytes, stream.send_room()));
    ByteWriter{count}.le_u16(size);
    state.outgoing_chunk = {stream.reserve_raw(size), size};
    return pres_result::ok;
}

// The raw bytes that a direct-chunk item announces; nothing when they are not all in its packet.
std::optional<Bytes> receive_direct_bytes(c_strm_sconn& stream, const a_item& item) {
    ByteReader in{item.data};
    const uint16_t size = in.le_u16();
    return in.ok() ? stream.receive_raw(size) : std::nullopt;
}

// Accepts either kind of chunk, whatever the stream itself sends. Another item here, even the end
// item, is a failure, because the header promised more bytes.
pres_result receive_chunk(c_strm_sconn& stream, a_long_value_state& state) {
    a_item item;
    if (const pres_result result = SQLPresReceive(stream, item); result != pres_result::ok) return result;

    std::optional<Bytes> chunk;
    if (item.tag == item_tag::inline_chunk && item.is_inline()) chunk = item.data;
    if (item.tag == item_tag::direct_chunk) chunk = receive_direct_bytes(stream, item);
    if (!chunk) return pres_result::failure;
    // Cut to what the header announced, so that the subtraction in SQLPresReceiveData cannot wrap:
    // with 100 bytes outstanding, a chunk of 250 yields 100.
    state.incoming_chunk = chunk->first(std::min<size_t>(chunk->size(), state.incoming_bytes));
    return pres_result::ok;
}

// Stops early when the value cannot be read, which SQLPresReceiveEnd will report. False without memory.
bool receive_long_text(c_strm_sconn& stream, uint32_t size, TryVector<char>& text) {
    // A text of 40000 bytes is read in steps of 16384, 16384 and 7232, with the memory claimed
    // just before each.
    while (size > 0) {
        const uint32_t step = std::min(size, text_step);
        if (!text.grow(step)) return false;
        if (SQLPresReceiveData(stream, {reinterpret_cast<uint8_t*>(text.end() - step), step}) != step) break;
        size -= step;
    }
    return true;
}

}  // namespace

// A second call keeps the existing state and its progress.
bool SQLPresAllocLongState(c_strm_sconn& stream) {
    if (stream.long_state() == nullptr) stream.set_long_state(new a_long_value_state);
    return true;
}

void SQLPresFreeLongState(c_strm_sconn& stream) {
    delete stream.long_state();
    stream.set_long_state(nullptr);
}

void SQLPresSetLongMode(c_strm_sconn& stream, uint16_t protocol_minor) {
    a_long_value_state* state = stream.long_state();
    if (state != nullptr && protocol_minor >= first_minor_with_direct_chunks) state->direct = true;
}

pres_result SQLPresPutLongBegin(c_strm_sconn& stream, item_tag tag, uint32_t total, scrambling mode) {
    MutableBytes no_data;
    pres_result result = SQLPresPutItem(stream, tag, long_value_marker, no_data, mode);
    if (result == pres_result::ok) result = SQLPresPutInt(stream, item_tag::long_header, total, mode);

    // The state is set after a failure too, with sending off. SQLPresPutLongData then puts nothing
    // and still returns ok, so the failure shows in this result alone.
    a_long_value_state& state = *stream.long_state();
    state.sending = result == pres_result::ok;
    state.outgoing_bytes = total;
    state.outgoing_chunk = {};
    return result;
}

pres_result SQLPresPutLongData(c_strm_sconn& stream, Bytes data, scrambling mode) {
    a_long_value_state& state = *stream.long_state();
    while (state.sending && !data.empty() && state.outgoing_bytes > 0) {
        if (state.outgoing_chunk.empty()) {
            const pres_result result =
                state.direct ? open_direct_chunk(stream, state, mode) : open_inline_chunk(stream, state, mode);
            state.sending = result == pres_result::ok;
            if (!state.sending) return result;
        }
        // A piece may end inside a chunk, and the next call goes on filling the same chunk.
        const size_t count = std::min(data.size(), state.outgoing_chunk.size());
        std::copy_n(data.begin(), count, state.outgoing_chunk.begin());
        data = data.subspan(count);
        state.outgoing_chunk = state.outgoing_chunk.subspan(count);
        state.outgoing_bytes -= static_cast<uint32_t>(count);
    }
    return pres_result::ok;
}

pres_result SQLPresPutLongEnd(c_strm_sconn& stream, scrambling mode) {
    stream.long_state()->sending = false;
    return SQLPresPutTag(stream, item_tag::long_end, mode);
}

pres_result SQLPresReceiveBegin(c_strm_sconn& stream, uint32_t& total) {
    a_long_value_state& state = *stream.long_state();
    // Until a valid header has been read, SQLPresReceiveEnd reports a failure and does not look
    // for an end item.
    state.receiving = false;
    state.read_result = pres_result::failure;

    a_item header;
    if (const pres_result result = SQLPresReceive(stream, header); result != pres_result::ok) return result;
    if (header.tag != item_tag::long_header || header.data.size() != sizeof total) {
        stream.trace_error("SQLPresReceiveBegin", to_underlying(pres_result::failure));
        return pres_result::failure;
    }
    total = le_get_u32(header.data.data());
    state.receiving = true;
    state.incoming_bytes = total;
    state.incoming_chunk = {};
    return pres_result::ok;
}

// A return of 0 can also mean that the value is used up or the buffer is empty; SQLPresReceiveEnd
// tells these from a failure.
uint32_t SQLPresReceiveData(c_strm_sconn& stream, MutableBytes buffer) {
    a_long_value_state& state = *stream.long_state();
    ByteWriter out{buffer};
    while (state.receiving && out.remaining() > 0 && state.incoming_bytes > 0) {
        const pres_result result = state.incoming_chunk.empty() ? receive_chunk(stream, state) : pres_result::ok;
        if (result != pres_result::ok) {
            state.receiving = false;
            state.read_result = result;
            // Bytes already copied into the buffer by this call are not counted.
            return 0;
        }
        const size_t count = std::min(out.remaining(), state.incoming_chunk.size());
        out.bytes(state.incoming_chunk.first(count));
        state.incoming_chunk = state.incoming_chunk.subspan(count);
        state.incoming_bytes -= static_cast<uint32_t>(count);
    }
    return static_cast<uint32_t>(out.size());
}

pres_result SQLPresReceiveEnd(c_strm_sconn& stream) {
    a_long_value_state& state = *stream.long_state();
    if (!state.receiving) return state.read_result;

    a_item item;
    // The raw bytes after a direct chunk's count are not items, so they have to be taken off here
    // or the next receive would read them as one.
    do {
        if (const pres_result result = SQLPresReceive(stream, item); result != pres_result::ok) return result;
        if (item.tag == item_tag::direct_chunk && !receive_direct_bytes(stream, item)) return pres_result::failure;
    } while (item.tag != item_tag::long_end);
    state.receiving = false;
    return pres_result::ok;
}

// A length between the marker and the largest possible one is neither inline nor long, and fails.
pres_result SQLPresReceiveText(c_strm_sconn& stream, const a_item& item, TryVector<char>& text, uint32_t limit) {
    text.clear();
    bool stored = false;
    pres_result result = pres_result::ok;
    if (item.is_inline()) {
        stored = text.append(text_of(item.data).substr(0, limit));
    } else {
        uint32_t total = 0;
        result = item.is_long() ? SQLPresReceiveBegin(stream, total) : pres_result::failure;
        if (result != pres_result::ok) return result;
        // Only the bytes within the limit are stored; SQLPresReceiveEnd skips the others, so the
        // stream is left behind the whole value.
        stored = receive_long_text(stream, std::min(total, limit), text);
        result = SQLPresReceiveEnd(stream);
    }
    // The size includes the terminator, so an empty value gives size 1 and size 0 means that
    // nothing was stored. Lack of memory does not change the result, because the stream has still
    // been read correctly.
    if (result != pres_result::ok || !stored || !text.grow(1)) text.clear();
    return result;
}

}  // namespace qv
