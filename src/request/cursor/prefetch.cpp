/*
 * Decides when to ask the server for rows ahead of the application, how many, and what to do with
 * the answer. i_cs_Prefetch weighs the stock, the bindings and the memory budget, makes the cursor
 * the connection's prefetch owner and sends the message. prefetch_read_reply later moves the rows
 * into the cache and gives up the ownership, with i_cs_CompletePrefetch taking in the tail. The
 * counts of rows requested and received, together with the cursor's flags, link one round to the
 * next. Position deltas are put ahead of the prefetch in the same message.
 */
#include "request/cursor/prefetch.h"

#include <algorithm>
#include <limits>

#include "request/cursor/cached_rows.h"
#include "request/cursor/fetch.h"
#include "request/cursor/reply_rows.h"
#include "request/frame.h"
#include "utils/message_ids.h"

namespace qv {
namespace {

constexpr int64_t max_prefetch_rows = 1000;
// Row counts and the position delta have 16 bits.
constexpr int64_t row_count_limit = std::numeric_limits<uint16_t>::max();

// The division rounds down: a setting of 5 gives 2, and 1 gives 0.
int half_a_prefetch(const c_client_connection& connection) {
    return connection.prefetch_rows / 2;
}

// While more than half a prefetch is at hand or on its way, the next one can wait.
bool well_stocked(const c_client_connection& connection, const a_cursor_state& cursor) {
    // With 20 prefetch rows, 11 cached rows are enough. So are 20 requested with 5 received, as 15
    // are still to come, but these count only if the last completed prefetch brought all its rows.
    const int half = half_a_prefetch(connection);
    return cached_row_count(cursor) > half ||
           (cursor.flags.has(cursor_flag::prefetch_was_full) && cursor.rows_requested - cursor.rows_received > half);
}

bool prefetch_possible(const c_client_connection& connection, const a_fetch_request& request) {
    using enum cursor_flag;
    const a_cursor_state& cursor = request.cursor;
    if (!connection.flags.has(connection_flag::multi_row_fetch) || !cursor.flags.has(prefetch_allowed)) return false;
    // Without cached columns a row fetched ahead would have nowhere to go, and past the end there
    // is nothing to fetch.
    if (cursor.cached_column_count == 0 || cursor.flags.has_any({end_seen, prefetch_hit_end})) return false;
    // Rows ahead are no help to a fetch that moves backwards.
    if (request.offset < 0 || request.refuses_prefetch()) return false;
    // A prefetch only saves a round trip. Where it cannot be sent its failure would fail the fetch that the rows at
    // hand serve, and lose them; the request that needs the server meets the end of the link instead.
    if (SQLPresLinkEnded(connection.stream())) return false;

    // A first fetch that leaves columns out is probably followed by get data, which would throw the rows away.
    const bool expects_get_data = cursor.cached_column_count != cursor.slot_count &&
                                  cursor.flags.has(first_fetch_pending) && cursor.rows_received == 0;
    // Rows fetched now would be laid out by the old bindings. Without a list, only the cursor's
    // own flags can make them stale.
    const bool bindings_stale = cursor.flags.has({bindings_unsent, fetch_unbound_columns}) ||
                                (request.list != nullptr && bind_list_changed_since(cursor.bind_stamp, *request.list));
    return !expects_get_data && !bindings_stale;
}

// Writes the advice once per connection. The flag is set only after writing, so a debug log that
// is switched on later still gets it.
void log_budget_limit(c_client_connection& connection, int64_t rows) {
    if (connection.flags.has(connection_flag::prefetch_limit_logged) || !debug_log_enabled(connection.log.get()))
        return;
    // Below the minimum no prefetch is sent, so the log says 0.
    connection.log->write(msg::prefetch_rows_reduced, rows < min_prefetch_rows ? 0 : rows);
    connection.log->write(msg::prefetch_buffer_advice);
    connection.flags.set(connection_flag::prefetch_limit_logged);
}

// The free rows of the cache are paid for already, except for their out-of-line values.
int64_t rows_within_budget(c_client_connection& connection, const a_cursor_state& cursor, int64_t wanted) {
    const int64_t estimate = cursor.row_size_estimate;
    // An overdrawn budget counts as empty, not as a debt against the free rows.
    const int64_t available = std::max<int64_t>(budget_of(cursor).available(), 0);
    const int64_t free_rows = cursor.cache ? cursor.cache->free_rows() : 0;
    const int64_t row_size = cursor.cache ? a_prefetch_cache::row_size(cursor.cache->columns()) : 0;
    // An estimate of 0 passes this test, so the divisions below do not meet it.
    if (wanted * estimate <= available + (free_rows * row_size)) return wanted;

    // With 1000 bytes available, 10 free rows of 80 bytes and an estimate of 100, there are 1800
    // bytes to spend, so 20 wanted rows become 18.
    int64_t rows = (available + (free_rows * row_size)) / estimate;
    // If all the rows fit into free ones, only their out-of-line part costs anything. With 200
    // bytes available, 30 free rows of 80 and an estimate of 100, the first division gives 26, but
    // at 20 extra bytes each only 10 are affordable.
    if (rows < free_rows && estimate > row_size) rows = available / (estimate - row_size);
    log_budget_limit(connection, rows);
    return rows;
}

// Returns how many of the rows have room.
int64_t make_room(a_cursor_state& cursor, int64_t rows) {
    // A single-row cache keeps the current row for get data, and that row's place is not open to a
    // prefetch.
    const int64_t current_row = cursor.flags.has(cursor_flag::single_row_cache) ? 1 : 0;
    if (current_row > 0) cursor.flags.clear(cursor_flag::first_prefetch_pending);

    const int64_t filled = cached_row_count(cursor);
    // Rows, stock and delta together stay below 65535, so the size passed to the resize below fits
    // 16 bits even with the current row added.
    if (rows + filled + cursor.position_delta >= row_count_limit) {
        // The next fetch that reaches the server starts the delta anew.
        cursor.flags.clear(cursor_flag::prefetch_allowed);
        return 0;
    }
    // The first prefetch reserves no cache here; prefetch_read_reply makes one if there is none
    // when the rows arrive.
    if (cursor.flags.has(cursor_flag::first_prefetch_pending)) return rows;

    // A cache laid out for another number of columns counts as having no room, which forces the
    // resize.
    const auto room = [&]() -> int64_t {
        const bool usable = cursor.cache && cursor.cache->columns() == cursor.cached_column_count;
        return usable ? cursor.cache->free_rows() - current_row : 0;
    };
    // With 10 rows filled, 100 wanted and a current row to keep, the new size is 111.
    if (room() < rows)
        prefetch_cache_resize(cursor, static_cast<uint16_t>(filled + rows + current_row), cursor.cached_column_count);
    // The room is measured again because the resize may not have provided all of it.
    return std::min(rows, room());
}

// 0 for no prefetch.
uint16_t rows_to_prefetch(c_client_connection& connection, const a_fetch_request& request) {
    if (request.rows > max_prefetch_rows) return 0;
    a_cursor_state& cursor = request.cursor;
    // A fetch of 0 rows counts as one. With 20 prefetch rows, a fetch of 5 wants 100, and one of
    // 100 wants 2000 and is held to 1000.
    const int64_t wanted = std::max<int64_t>(request.rows, 1) * connection.prefetch_rows;
    const int64_t affordable = rows_within_budget(connection, cursor, std::min(wanted, max_prefetch_rows));
    // Too small a budget stops prefetching for the cursor, not just this once.
    if (affordable < min_prefetch_rows) {
        cursor.flags.clear(cursor_flag::prefetch_allowed);
        return 0;
    }
    const int64_t rows = make_room(cursor, affordable);
    return rows < min_prefetch_rows ? 0 : static_cast<uint16_t>(rows);
}

// What the server may spend on the values whose lengths we cannot foresee.
uint32_t i_cs_PrefetchSpareBudget(const a_cursor_state& cursor, uint16_t rows) {
    // What the expected out-of-line bytes take is set aside first: 10000 available and 100 rows of
    // 60 bytes leave 4000. A shortfall becomes 0, as the result is unsigned.
    const int64_t spare = budget_of(cursor).available() - (int64_t{rows} * cursor.out_of_line_bytes);
    return static_cast<uint32_t>(std::max<int64_t>(spare, 0));
}

worker_result send_prefetch(c_client_connection& connection, a_request_status& status, const a_fetch_request& request,
                            uint16_t rows) {
    constexpr uint16_t no_fetch_size = 0xFFFF;
    constexpr uint16_t flag_word = 1;
    constexpr uint16_t reserved = 0;
    a_cursor_state& cursor = request.cursor;

    ItemWriter out{connection, status};
    // The server must know where its cursors stand before it reads ahead. A failure here is handed
    // to the writer, so that send reports it.
    out.fail(i_cs_SyncCursorPositions(connection, &status, position_reports::pending));
    out.put(item_tag::prefetch, cursor.cursor_id, i_cs_PrefetchSpareBudget(cursor, rows),
            request.fetch_size.value_or(no_fetch_size), rows, flag_word, reserved);
    // The caller has already made this cursor the owner. As no reply will come, the ownership is
    // given back and the cached rows are dropped.
    if (const worker_result sent = out.send(); sent != worker_result::ok) {
        i_cs_DiscardPrefetchedRows(cursor);
        i_cs_SetPrefetchCursor(connection, nullptr);
        return sent;
    }
    // Both counts restart only after the message has left; their difference tells well_stocked
    // what is still on its way.
    cursor.rows_requested = rows;
    cursor.rows_received = 0;
    cursor.flags.clear(cursor_flag::prefetch_cut_short);
    return worker_result::ok;
}

worker_result read_prefetch_counts(c_client_connection& connection, a_request_status& status, a_cursor_state& cursor) {
    std::optional<a_count_item> count;
    // An empty item ends the list, and slots other than stop_prefetching are read past.
    do {
        if (const worker_result read = i_cs_ReadCountItem(connection, status, count); read != worker_result::ok)
            return read;
        if (count && count->wide) return i_cs_ProtocolErrorP(connection);
        if (count && count->slot == count_slot::stop_prefetching) cursor.flags.set(cursor_flag::prefetch_disabled);
    } while (count);
    return worker_result::ok;
}

}  // namespace

worker_result i_cs_Prefetch(c_client_connection& connection, a_request_status& status, const a_fetch_request& request,
                            bool& sent) {
    // Set before the first return, so that a caller can rely on it whatever the outcome.
    sent = false;
    a_cursor_state& cursor = request.cursor;
    if (cursor.flags.has(cursor_flag::prefetch_disabled) || well_stocked(connection, cursor)) return worker_result::ok;

    if (connection.prefetch_owner == &cursor) {
        // The reply to the first prefetch is not read here, since the cache may not have been set
        // up for it.
        if (cursor.flags.has(cursor_flag::first_prefetch_pending)) return worker_result::ok;
        // The reply is read early only if it is already there. Otherwise the prefetch stays
        // outstanding and no second one is sent.
        if (SQLPresReplyPending(connection.stream()) != reply_state::yes) return worker_result::ok;
        const worker_result read = prefetch_read_reply(connection, cursor, status);
        if (read != worker_result::ok || cached_row_count(cursor) > half_a_prefetch(connection)) return read;
    } else if (cursor.rows_requested != 0) {
        // An earlier prefetch was sent and its reply is no longer outstanding, so the next one is
        // not the first and make_room sizes the cache for it.
        cursor.flags.clear(cursor_flag::first_prefetch_pending);
    }
    // The flag is tested again because the reply read above may have set it.
    if (cursor.flags.has(cursor_flag::prefetch_disabled) || !prefetch_possible(connection, request))
        return worker_result::ok;

    const uint16_t rows = rows_to_prefetch(connection, request);
    // Ownership is taken before sending and can be refused, in which case the fetch goes on
    // without a prefetch.
    if (rows == 0 || !i_cs_SetPrefetchCursor(connection, &cursor)) return worker_result::ok;
    const worker_result result = send_prefetch(connection, status, request, rows);
    sent = result == worker_result::ok;
    return result;
}

worker_result i_cs_CompletePrefetch(c_client_connection& connection, a_request_status& status, a_cursor_state& cursor) {
    i_cs_FreeSavedStatus(cursor);
    // The status is read into a separate one, so that an error in rows nobody has asked for does
    // not reach the caller.
    a_request_status outcome{connection.client};
    worker_result result = i_cs_GetStatus(connection, outcome);
    if (!in_step(result)) {
        // The reply cannot be read further, so this failure does concern the caller and is handed
        // over.
        request_status_take(status, outcome);
    } else {
        // A prefetch that was cut short has not shown where the rows end.
        if (outcome.code == sqlcode::not_found && !cursor.flags.has(cursor_flag::prefetch_cut_short))
            cursor.flags.set(cursor_flag::prefetch_hit_end);
        if (result == worker_result::error) {
            cursor.flags.clear(cursor_flag::prefetch_allowed);
            // The error is kept with the cursor, and reading goes on with the counts behind it.
            cursor.saved_status = try_new<a_request_status>(std::move(outcome));
        }
        result = read_prefetch_counts(connection, status, cursor);
    }
    if (result != worker_result::ok) return result;

    if (cursor.rows_received == 0) cursor.flags.clear(cursor_flag::prefetch_allowed);
    // This is what lets well_stocked count on the rows of the following prefetch.
    cursor.flags.set(cursor_flag::prefetch_was_full, cursor.rows_received == cursor.rows_requested);
    i_cs_CheckCursorGone(connection, status, cursor);
    return worker_result::ok;
}

worker_result prefetch_read_reply(c_client_connection& connection, a_cursor_state& cursor, a_request_status& status) {
    // The ownership ends before the reading starts, so no failure below can leave the cursor as
    // owner of a reply already begun.
    i_cs_SetPrefetchCursor(connection, nullptr);
    if (!cursor.cache) prefetch_cache_resize(cursor, cursor.rows_requested, cursor.cached_column_count);
    // The first of these rows must not pass for the current one.
    if (cached_row_count(cursor) == 0) cursor.keeps_current_row = false;

    worker_result result = cache_remaining_rows(connection, status, cursor);
    if (result == worker_result::ok) result = i_cs_CompletePrefetch(connection, status, cursor);
    if (result == worker_result::protocol_error) {
        // Nobody has asked for these rows yet, so the fetch that does will ask the server.
        cursor.flags.clear(cursor_flag::prefetch_allowed);
        // The stream is brought back in step, and if that works the broken reply counts as ok.
        result = i_cs_CheckSQLPres(connection, status, SQLPresReSync(connection.stream(), resync::after_error));
    }
    // Rows from a reply that was not read to its end are not kept.
    if (result != worker_result::ok) i_cs_DiscardPrefetchedRows(cursor);
    return result;
}

worker_result abandon_prefetched_rows(c_client_connection& connection, a_request_status& status,
                                      a_cursor_state& cursor) {
    // The outstanding reply goes first, and the cached rows are dropped even if that fails.
    const worker_result result = i_cs_CursorClosed(connection, status, cursor);
    i_cs_DiscardPrefetchedRows(cursor);
    return result;
}

worker_result i_cs_SyncCursorPositions(c_client_connection& connection, a_request_status* status,
                                       position_reports which) {
    a_request_status unread{connection.client};
    ItemWriter out{connection, status != nullptr ? *status : unread};
    for (a_cursor_state* cursor : connection.cursors) {
        // Take a cursor with a delta of 7 that was already reported: `pending` skips it, while
        // `all` puts the 7 again.
        const bool moved = which == position_reports::all && cursor->position_delta != 0;
        if (!moved && !cursor->flags.has(cursor_flag::position_unreported)) continue;
        // A failed put has closed the connection and emptied the list.
        if (!out.put(item_tag::cursor_position, cursor->cursor_id, cursor->position_delta).ok()) break;
        // Only the flag is cleared. The delta stays, so that it can be reported again after a
        // cancel.
        cursor->flags.clear(cursor_flag::position_unreported);
    }
    return out.result();
}

}  // namespace qv
