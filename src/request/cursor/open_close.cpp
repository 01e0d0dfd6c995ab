/*
 * Opens and closes cursors on the server and keeps the client's record of them in step. An open
 * first resets the cursor's state, then sends the statement with its input values, and marks the
 * cursor open only once the reply has been read and the connection has listed it. A close forgets
 * the cursor on this side and, unless the server confirmed it, puts a close by name for the next
 * request to carry. A cancelled open or close ends in that same close by name, since the server's
 * state is then unknown.
 */
#include "request/cursor/open_close.h"

#include "request/frame.h"
#include "request/value_writer.h"

namespace qv {
namespace {

constexpr uint8_t protocol_major = 2;
constexpr uint16_t first_minor_with_close_by_name = 4;
constexpr uint16_t first_minor_with_open_extensions = 6;

// Minor numbers are compared within major 2 alone: 2.3 predates minor 4, 2.4 does not, and no
// version with another major predates anything.
bool predates(const c_client_connection& connection, uint16_t minor) {
    return connection.protocol.major == protocol_major && connection.protocol.minor < minor;
}

// The close by name is not answered, and travels with the next request.
worker_result i_cs_PutName(c_client_connection& connection, a_request_status& status, const char* name) {
    // A server that does not know the item is sent nothing, and the caller gets an error status
    // instead.
    if (predates(connection, first_minor_with_close_by_name)) return record_error(status, sqlcode::cursor_not_open);
    return ItemWriter{connection, status}.text(item_tag::close_by_name, name).result();
}

// Whether the server has the cursor open is not known after a cancel, so both sides close it.
worker_result close_after_cancel(c_client_connection& connection, a_request_status& status, a_cursor_state& cursor,
                                 const char* name) {
    // The cursor is forgotten before anything is put, so it is closed on this side even if the put
    // fails.
    i_cs_ForgetCursor(connection, cursor);
    const worker_result put = i_cs_PutName(connection, status, name);
    // Only a lost connection outranks the cancel. Any other failure of the put is replaced by the
    // cancelled status below.
    if (connection_gone(put)) return put;
    request_status_set_error(status, sqlcode::cancelled);
    return worker_result::cancelled;
}

void i_cs_PrepareCursorOpen(c_client_connection& connection, const a_open_request& request) {
    using enum cursor_flag;
    a_cursor_state& cursor = request.cursor;
    // The resources of an earlier use go first, before the fields that describe that use are
    // overwritten.
    i_cs_ReleaseCursorResources(connection, cursor);
    cursor.open_flags = request.flags;
    // The assignment replaces the whole set, so flags such as end_seen or prefetch_hit_end do not
    // carry over from an earlier open.
    cursor.flags = {prefetch_allowed, first_fetch_pending, first_prefetch_pending};
    cursor.flags.set(prefetch_disabled, request.flags.has(open_flag::no_prefetch));
    // prefetch_possible compares this stamp with the bind list, so one from an earlier open must
    // not remain.
    bind_list_clear_stamp(cursor.bind_stamp);
    cursor.position_delta = 0;
    cursor.rows_requested = 0;
    cursor.rows_received = 0;
    cursor.described_slot_count = 0;
    cursor.keeps_current_row = false;
    cursor.server_position_known = true;
}

void i_cs_PutOpen(ItemWriter& out, const a_open_request& request) {
    // The flags are cleared in a copy; the request keeps what the caller asked for.
    Flags<open_flag> flags = request.flags;
    if (predates(out.connection(), first_minor_with_open_extensions))
        flags.clear({open_flag::extension_1, open_flag::extension_2});
    out.put(item_tag::open_cursor, request.cursor.statement_id, request.option, flags.bits());
    out.text(item_tag::string, request.name);
    // Without input values the count is 0, but the call is still made.
    i_cs_SendValues(out, request.input, request.input != nullptr ? request.input->count() : 0, 1);
}

// What the last describe found out about the statement holds for its cursor.
void take_over_description(c_client_connection& connection, a_cursor_state& cursor) {
    // The connection remembers just one described statement. A cursor of any other statement keeps
    // its own hints.
    if (cursor.statement_id != connection.described_statement_id) return;
    cursor.row_size_hint = connection.described_row_size;
    cursor.flags.set(cursor_flag::row_size_hint_valid, connection.flags.has(connection_flag::described_row_bounded));
    if (!connection.flags.has(connection_flag::description_cached)) return;
    // The list is moved, not copied, so the flag is cleared with it. A second cursor opened on the
    // same statement gets the row size hint but not the list.
    cursor.describe_list = std::move(connection.describe_cache);
    connection.flags.clear(connection_flag::description_cached);
}

worker_result i_cs_GetOpenReply(c_client_connection& connection, a_request_status& status, a_open_request& request) {
    uint32_t cursor_id = 0;
    uint32_t stop_prefetching = 0;
    // The cursor id comes ahead of the tail in the reply, and is stored in the cursor only after
    // the tail shows success.
    worker_result result = i_cs_ExpectNumber(connection, status, item_tag::cursor_id, cursor_id);
    if (result != worker_result::ok) return result;
    result = i_cs_ReadReplyTail(connection, status,
                                {{count_slot::rows, request.counts.rows},
                                 {count_slot::accumulated, request.counts.accumulated},
                                 {count_slot::estimate, request.estimate},
                                 {count_slot::columns, request.columns},
                                 {count_slot::granted_open_flags, request.granted_flags},
                                 {count_slot::stop_prefetching, stop_prefetching}});
    // cursor_not_opened can come with a result that counts as success, so it is tested on its own.
    // The cursor then stays unlisted and its open flag unset.
    if (!succeeded(result) || status.code == sqlcode::cursor_not_opened) return result;

    a_cursor_state& cursor = request.cursor;
    // The server has the cursor open by now. If the connection cannot list it, the two sides
    // disagree, and the connection is given up.
    if (!i_cs_AddCursor(connection, cursor)) return i_cs_FailConnection(connection, status);
    cursor.flags.set(cursor_flag::open);
    // This adds to the flag that i_cs_PrepareCursorOpen set from the caller's no_prefetch; a 0
    // from the server does not lift that.
    if (stop_prefetching != 0) cursor.flags.set(cursor_flag::prefetch_disabled);
    cursor.cursor_id = cursor_id;
    // The granted flags take the place of the requested ones, which the cursor held while the open
    // was under way.
    cursor.open_flags = Flags<open_flag>::from_bits(static_cast<uint16_t>(request.granted_flags));
    cursor.column_count = static_cast<uint16_t>(request.columns);
    cursor.slot_count = cursor.column_count;
    take_over_description(connection, cursor);
    return status.result();
}

worker_result close_on_server(c_client_connection& connection, a_request_status& status,
                              const a_close_request& request) {
    return exchange_items(
        connection, status, [&](ItemWriter& out) { out.put(item_tag::close_cursor, request.cursor.cursor_id); },
        [&] { return i_cs_ReadReplyTail(connection, status); });
}

}  // namespace

worker_result i_cs_Open(c_client_connection& connection, a_request_status& status, a_open_request& request) {
    // The reset happens before the request starts, so even an open that fails leaves a cleanly
    // reset cursor.
    i_cs_PrepareCursorOpen(connection, request);
    const worker_result result = run_request(
        connection, status, [&](ItemWriter& out) { i_cs_PutOpen(out, request); },
        [&] { return i_cs_GetOpenReply(connection, status, request); });
    if (result != worker_result::cancelled) return result;
    return close_after_cancel(connection, status, request.cursor, request.name);
}

worker_result i_cs_Close(c_client_connection& connection, a_request_status& status, const a_close_request& request) {
    a_cursor_state& cursor = request.cursor;
    if (!cursor.is_open()) return record_error(status, sqlcode::cursor_not_open);
    if (!i_cs_ActivateRequest(connection)) return worker_result::connection_lost;
    // A prefetch reply still outstanding for this cursor has to be dealt with before a new request
    // begins.
    worker_result result = i_cs_CursorClosed(connection, status, cursor);
    if (result == worker_result::ok) result = i_cs_BeginRequest(connection, status);
    // The connection has been activated, so a failure here must still end the request.
    if (result != worker_result::ok) return i_cs_EndRequest(connection, result);

    const bool lazy = connection.flags.has(connection_flag::lazy_close);
    if (!lazy) result = close_on_server(connection, status, request);
    // Confirmed means that the server was asked and agreed. A lazy close is not confirmed, and
    // neither is one that the server refused.
    const bool confirmed = !lazy && succeeded(result);
    // If the server refuses the close, the cursor is forgotten all the same, the close by name is
    // put, and the server's error remains part of the merged result.
    if (in_step(result)) {
        i_cs_ForgetCursor(connection, cursor);
        if (!confirmed) result = i_cs_MergeResult(result, i_cs_PutName(connection, status, request.name));
    }
    result = i_cs_EndRequest(connection, result);
    // The cancel may show up only when the request ends. A confirmed close needs no second one by
    // name.
    if (result != worker_result::cancelled || confirmed) return result;
    return close_after_cancel(connection, status, cursor, request.name);
}

}  // namespace qv
