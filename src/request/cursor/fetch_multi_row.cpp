// The fetch without host variables: it moves the cursor, and keeps the row it arrives at when get data is in use.
#include "request/client_state.h"
#include "request/cursor/cached_rows.h"
#include "request/cursor/column_slots.h"
#include "request/cursor/fetch_steps.h"
#include "request/cursor/prefetch.h"
#include "request/cursor/reply_rows.h"
#include "request/failure.h"
#include "request/frame.h"

namespace qv {
namespace {

worker_result attach_slots(a_request_status& status, const a_fetch_request& request) {
    a_cursor_state& cursor = request.cursor;
    if (request.list == nullptr) {
        detach_slots(cursor);
        return worker_result::ok;
    }
    if (cursor.cached_column_count == 0) return i_cs_PrepareRowLayout(status, cursor, *request.list);
    i_cs_RefreshSlotBindings(cursor, *request.list);
    return worker_result::ok;
}

bool stays_past_the_end(const a_fetch_request& request) {
    return request.cursor.flags.has(cursor_flag::end_seen) && cached_row_count(request.cursor) == 0 &&
           request.mode.empty() && request.offset >= 0;
}

// The offset of the last cached row, or 0 when there is none.
int32_t cache_reach(const a_cursor_state& cursor) {
    return cache_base(cursor) - 1 + cached_row_count(cursor);
}

// Takes the outstanding prefetch reply into the cache, from which the move may then be served. Beginning a request
// also puts the positions that the server has yet to learn, which a link that has ended no longer takes; the rows that
// arrived before the end must not be lost for them, so then only the reply is read.
worker_result take_prefetch_reply(c_client_connection& connection, a_request_status& status) {
    if (!SQLPresLinkEnded(connection.stream())) return i_cs_BeginRequest(connection, status);
    if (connection.client.out_of_memory) return i_cs_FailConnection(connection, status);
    return i_cs_FinishPrefetch(connection, status, outstanding_prefetch::complete);
}

worker_result run_off_the_end(a_request_status& status, a_fetch_request& request) {
    a_cursor_state& cursor = request.cursor;
    const int32_t end = cache_reach(cursor) + 1;
    // The server has gone over the rows that it passed already.
    cursor.advance(end - passed_row_count(cursor));
    if (cursor.cache) cursor.cache->drop_all();
    cursor.flags.clear(cursor_flag::prefetch_hit_end);
    cursor.flags.set(cursor_flag::end_seen);
    request.detail = static_cast<uint32_t>(request.offset - end);
    return record_warning(status, sqlcode::not_found);
}

worker_result move_through_cache(c_client_connection& connection, a_request_status& status, a_fetch_request& request) {
    a_cursor_state& cursor = request.cursor;
    // The server has gone over the rows that it passed already.
    const uint16_t passed = passed_row_count(cursor);
    for (int32_t position = cache_base(cursor); position < request.offset; ++position) cursor.cache->drop_first();
    const worker_result result = prefetch_first_row_status(cursor, status);
    if (!cursor.keeps_current_row) cursor.cache->drop_first();
    cursor.advance(request.offset - (passed - passed_row_count(cursor)));
    if (cursor.flags.has(cursor_flag::end_seen)) return result;

    bool sent = false;
    return i_cs_MergeResult(result, i_cs_Prefetch(connection, status, request, sent));
}

// A move over several rows goes over those that the server has passed first, each counted as a row moved over, and
// returns how many rows are left of it, for the server to move over from behind them.
uint16_t move_over_passed_rows(a_request_status& status, a_fetch_request& request) {
    a_cursor_state& cursor = request.cursor;
    uint16_t left = request.rows;
    while (left > 0 && passed_row_count(cursor) > 0) {
        const RowStatus row = cursor.cache->first_row().status;
        cursor.cache->drop_first();
        --left;
        (void)prefetch_row_status_record(row, status);
        if (row.code == sqlcode::not_found) {
            cursor.flags.set(cursor_flag::end_seen);
            return 0;
        }
        if (is_absent_row(row.code)) continue;
        ++request.rows_delivered;
        i_cs_FreeSavedStatus(cursor);
    }
    if (left < request.rows) request.mode.set(fetch_mode::continued);
    return left;
}

// The move has passed no rows on its way to the server, so it leaves the cursor where it stands if it never gets there.
worker_result send_move(c_client_connection& connection, a_request_status& status, const a_fetch_request& request,
                        uint16_t rows_left) {
    a_cursor_state& cursor = request.cursor;
    const uint16_t delta_if_unsent = cursor.position_delta;
    ItemWriter out{connection, status};
    if (request.rows > 1) {
        i_cs_PutNoColumnBindings(out, cursor);
        return send_fetch(out, request, rows_left, read_ahead::no, delta_if_unsent);
    }
    if (request.list != nullptr) {
        put_changed_bindings(out, cursor, *request.list);
    } else {
        i_cs_PutColumnBindings(out, cursor, nullptr);
    }
    const uint16_t rows = cursor.flags.has(cursor_flag::single_row_cache) ? 1 : 0;
    return send_fetch(out, request, rows, read_ahead::if_worthwhile, delta_if_unsent);
}

worker_result read_moved_rows(c_client_connection& connection, a_request_status& status, a_fetch_request& request) {
    a_cursor_state& cursor = request.cursor;
    const bool keep = cursor.flags.has(cursor_flag::single_row_cache) && !cursor.slots.empty() && request.rows <= 1;
    const bool cache_ready = cursor.cache && cursor.cache->columns() == cursor.cached_column_count;
    if (keep && !cache_ready && !prefetch_cache_resize(cursor, 1, cursor.cached_column_count))
        return i_cs_FailConnection(connection, status);
    if (keep) cursor.keeps_current_row = true;

    for (a_reply_row row; !row.rows_ended;) {
        const worker_result read =
            keep ? prefetch_fill(connection, status, cursor, row) : i_cs_SkipReplyRow(connection, status, row);
        if (read != worker_result::ok) return read;
        if (!row.present) break;
        (void)prefetch_row_status_record(row.status, status);
        if (row.status.code == sqlcode::not_found) cursor.flags.set(cursor_flag::end_seen);
        if (is_absent_row(row.status.code)) continue;
        ++request.rows_delivered;
        i_cs_FreeSavedStatus(cursor);
    }
    return status.result();
}

worker_result move_on_server(c_client_connection& connection, a_request_status& status, a_fetch_request& request,
                             uint16_t rows_left, bool cache_bypassed, bool prefetch_was_allowed) {
    a_cursor_state& cursor = request.cursor;
    worker_result result = abandon_prefetched_rows(connection, status, cursor);
    if (!cache_bypassed && prefetch_was_allowed) cursor.flags.set(cursor_flag::prefetch_allowed);
    if (result == worker_result::ok) result = i_cs_BeginRequest(connection, status);
    if (result == worker_result::ok) result = send_move(connection, status, request, rows_left);
    if (result != worker_result::ok) return result;

    result = read_moved_rows(connection, status, request);
    if (in_step(result)) result = finish_fetch_reply(connection, status, request, result);
    if (result == worker_result::ok && !cache_bypassed) cursor.flags.set(cursor_flag::prefetch_allowed);
    return result;
}

}  // namespace

worker_result i_cs_FetchMultiRow(c_client_connection& connection, a_request_status& status, a_fetch_request& request) {
    a_cursor_state& cursor = request.cursor;
    const bool prefetch_was_allowed = cursor.flags.has(cursor_flag::prefetch_allowed);
    worker_result result = attach_slots(status, request);
    if (result != worker_result::ok) return result;
    const uint16_t rows_left = request.rows > 1 ? move_over_passed_rows(status, request) : request.rows;
    if (request.rows > 1 && rows_left == 0) return status.result();
    // Only the cache has the rows that the server has passed.
    const bool cache_bypassed =
        (request.rows > 1 || bypasses_cache(connection, request)) && passed_row_count(cursor) == 0;
    if (result == worker_result::ok && !cache_bypassed && connection.prefetch_owner == &cursor)
        result = take_prefetch_reply(connection, status);
    if (result != worker_result::ok) return result;

    // Behind the end there is no row to stay on either, as the server would say.
    if (stays_past_the_end(request)) {
        request.detail = static_cast<uint32_t>(request.offset);
        return record_warning(status, sqlcode::not_found);
    }
    if (!cache_bypassed) {
        if (request.offset <= cache_reach(cursor)) return move_through_cache(connection, status, request);
        if (cursor.flags.has(cursor_flag::prefetch_hit_end)) return run_off_the_end(status, request);
    }
    return move_on_server(connection, status, request, rows_left, cache_bypassed, prefetch_was_allowed);
}

}  // namespace qv
