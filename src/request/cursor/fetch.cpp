#include "request/cursor/fetch.h"

#include "request/cursor/cached_rows.h"
#include "request/cursor/column_slots.h"
#include "request/cursor/fetch_steps.h"
#include "request/cursor/prefetch.h"
#include "request/frame.h"

namespace qv {
namespace {

bool moves_only_forward(const a_fetch_request& request) {
    return !request.mode.has(fetch_mode::absolute) && (request.offset == 0 || request.offset == 1);
}

worker_result run_fetch(c_client_connection& connection, a_request_status& status, a_fetch_request& request) {
    if (request.cursor.open_flags.has(open_flag::forward_only) && !moves_only_forward(request))
        return record_error(status, sqlcode::cursor_forward_only);
    // The server stands on the last of the rows that it has passed, and a cursor that only moves forward, the only one
    // that keeps such rows, cannot take it back to the current row.
    if (request.offset < 1 && passed_row_count(request.cursor) > 0)
        return record_error(status, sqlcode::row_unavailable);
    if (request.rows == 0 || request.list == nullptr || request.list->rows() == 0)
        return i_cs_FetchMultiRow(connection, status, request);
    if (request.list->rows() < request.first_array_row + request.rows)
        return record_error(status, sqlcode::sqlda_too_small);
    return fetch_into_variables(connection, status, request);
}

// A cancel gives up the outstanding prefetch when it is acknowledged; a protocol error does so here.
worker_result i_cs_EndRequestDropPrefetch(c_client_connection& connection, a_request_status& status,
                                          a_cursor_state& cursor, worker_result result) {
    if (result == worker_result::protocol_error) {
        i_cs_DiscardPrefetchedRows(cursor);
        i_cs_SetPrefetchCursor(connection, nullptr);
        result = i_cs_ResyncAfterProtocolError(connection, status, result);
    }
    // The server may have discarded the bindings along with a request that it had received only in part.
    if (result == worker_result::cancelled) forget_sent_bindings(cursor);
    return i_cs_EndRequest(connection, result);
}

void i_cs_PutFetch(ItemWriter& out, const a_fetch_request& request, uint16_t rows) {
    out.put(item_tag::fetch, request.cursor.cursor_id, request.offset, rows, request.mode.bits());
    request.cursor.position_delta = 0;
}

// The server only says that the fetch reached the row at which a prefetch failed; the prefetch reply said why.
void report_saved_status(const c_client_connection& connection, a_request_status& status, a_cursor_state& cursor) {
    if (status.code == sqlcode::prefetch_failed && cursor.saved_status) {
        request_status_reset(status, &connection);
        request_status_take(status, *cursor.saved_status);
    }
    i_cs_FreeSavedStatus(cursor);
}

worker_result i_cs_ReadFetchTail(c_client_connection& connection, a_request_status& status, a_fetch_request& request,
                                 a_status_codes& own) {
    const worker_result result = i_cs_GetStatus(connection, status, &own);
    if (!in_step(result)) return result;
    report_saved_status(connection, status, request.cursor);
    request.cursor.flags.clear(cursor_flag::first_fetch_pending);

    Flags<reply_flag> flags;
    const worker_result counted = i_cs_ReadCounts(
        connection, status,
        {{count_slot::accumulated, request.accumulated}, {count_slot::fetch_detail, request.detail}}, &flags);
    if (counted != worker_result::ok) return counted;

    // The server leaves the prefetch behind a failed fetch unanswered, and discarding it would swallow the next reply.
    if (result == worker_result::error && SQLPresReplyDone(connection.stream()) != reply_state::no)
        i_cs_SetPrefetchCursor(connection, nullptr);
    i_cs_ApplyReplyFlags(connection, status, flags);
    return result;
}

worker_result discard_prefetch_part(c_client_connection& connection, a_request_status& status, a_cursor_state& cursor) {
    if (connection.prefetch_owner != &cursor) return worker_result::ok;
    i_cs_SetPrefetchCursor(connection, nullptr);
    // The server would continue behind the rows that are lost here.
    if (cached_row_count(cursor) > 0) cursor.flags.clear(cursor_flag::prefetch_allowed);
    return i_cs_CheckSQLPres(connection, status, SQLPresReSync(connection.stream(), resync::abandon_pending));
}

}  // namespace

bool bypasses_cache(const c_client_connection& connection, const a_fetch_request& request) {
    return request.bypass_cache || request.mode.has(fetch_mode::absolute) ||
           request.offset < cache_base(request.cursor) || connection.cursor_ids.contains(request.cursor.cursor_id);
}

void put_changed_bindings(ItemWriter& out, a_cursor_state& cursor, a_bind_list& list) {
    if (!bind_list_changed_since(cursor.bind_stamp, list) && !cursor.flags.has(cursor_flag::bindings_unsent)) return;
    out.fail(i_cs_PrepareRowLayout(out.status(), cursor, list));
    if (out.ok()) i_cs_PutColumnBindings(out, cursor, &list);
}

worker_result send_fetch(ItemWriter& out, const a_fetch_request& request, uint16_t rows, read_ahead ahead,
                         uint16_t delta_if_unsent) {
    if (out.ok()) i_cs_PutFetch(out, request, rows);
    bool sent = false;
    if (out.ok() && ahead == read_ahead::if_worthwhile)
        out.fail(i_cs_Prefetch(out.connection(), out.status(), request, sent));
    const worker_result result = sent ? worker_result::ok : out.send();
    if (result != worker_result::ok) return result;
    if (SQLPresRequestDiscarded(out.connection().stream())) {
        // The acknowledgement of the cancel reports every cursor's position, and so this one's too.
        request.cursor.position_delta = delta_if_unsent;
        request.cursor.flags.set(cursor_flag::position_unreported);
    } else {
        request.cursor.server_position_known = false;
    }
    return result;
}

worker_result finish_fetch_reply(c_client_connection& connection, a_request_status& status, a_fetch_request& request,
                                 worker_result rows_result, sqlcode* tail_code) {
    a_status_codes own;
    const worker_result tail = i_cs_ReadFetchTail(connection, status, request, own);
    if (!in_step(tail)) return tail;
    if (tail_code != nullptr) *tail_code = own.code;
    const worker_result result = i_cs_MergeResult(rows_result, tail);

    a_cursor_state& cursor = request.cursor;
    cursor.server_position_known = true;
    // A fetch that does not go forward may as well have missed the first row as the last.
    if (request.offset < 1) cursor.flags.clear(cursor_flag::end_seen);
    if (result != worker_result::error && !cursor.flags.has(cursor_flag::end_seen)) return result;

    const worker_result discarded = discard_prefetch_part(connection, status, cursor);
    if (discarded != worker_result::ok) return discarded;
    i_cs_CheckCursorGone(connection, status, cursor);
    return result;
}

worker_result i_cs_Fetch(c_client_connection& connection, a_request_status& status, a_fetch_request& request) {
    request.detail = 0;
    request.rows_delivered = 0;
    request.accumulated = 0;
    if (!request.cursor.is_open()) return record_error(status, sqlcode::cursor_not_open);
    if (!i_cs_ActivateRequest(connection)) return worker_result::connection_lost;
    return i_cs_EndRequestDropPrefetch(connection, status, request.cursor, run_fetch(connection, status, request));
}

}  // namespace qv
