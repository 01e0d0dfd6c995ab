/*
 * Reads a piece of one column of the current row, either from the row's cached copy or by a
 * request to the server. i_cs_GetData checks the request and claims the connection, then
 * run_get_data picks the route, and both routes fill the target and the request's count. After a
 * successful read prepare_next_rows changes the cursor's state for later fetches: the column joins
 * the cached ones, or prefetching is turned off.
 */
#include "request/cursor/get_data.h"

#include "request/cursor/cached_rows.h"
#include "request/cursor/column_slots.h"
#include "request/cursor/row_size.h"
#include "request/frame.h"
#include "request/row_reader.h"
#include "request/value_writer.h"

namespace qv {
namespace {

bool wants_plain_value(const a_get_data_request& request) {
    return request.offset == 0 && request.second == nullptr;
}

// The column's value in the current row, when the cache holds all of it that the target could take.
const CachedValue* cached_piece(const a_get_data_request& request) {
    const a_cursor_state& cursor = request.cursor;
    if (!wants_plain_value(request) || cache_base(cursor) != 0) return nullptr;
    // Without a row there is nothing to hand out, so the server gets to answer instead.
    if (is_absent_row(cursor.cache->first_row().status.code)) return nullptr;

    const CachedValue* value = prefetch_column_get(cursor, request.column);
    if (value == nullptr || !i_cs_SlotMatchesItem(cursor.slots[request.column - 1], request.target)) return nullptr;
    // A value that was cut serves only when its stored bytes fill the target. With 100 bytes
    // stored, a target of 80 is served from the cache and one of 200 goes to the server. An uncut
    // value serves a target of any length.
    return value->was_cut() && value->stored().size() < request.target.length ? nullptr : value;
}

worker_result i_cs_GetDataFromPrefetch(const c_client_connection& connection, a_request_status& status,
                                       a_get_data_request& request, const CachedValue& value) {
    // The count is the length of the whole value, even where the target takes less of it. The
    // accumulated count stays 0, as i_cs_GetData set it.
    request.count = value.full_length();
    return deliver_cached_value(connection, status, value, request.target, 0);
}

void i_cs_PutGetData(ItemWriter& out, const a_get_data_request& request) {
    out.put(item_tag::get_data, request.cursor.cursor_id, request.offset, request.column);
    i_cs_PutDescriptor(out, request.target);
    // The message carries two descriptors in every case; a default one stands for a missing second
    // variable.
    i_cs_PutDescriptor(out, request.second != nullptr ? a_value_type{*request.second} : a_value_type{});
}

// The second variable's value comes first.
worker_result read_values(c_client_connection& connection, a_request_status& status,
                          const a_get_data_request& request) {
    const a_bind_item* second = request.second;
    worker_result result = worker_result::ok;
    // A second variable whose descriptor is no_type has no value in the reply, so reading one
    // would swallow the target's.
    if (second != nullptr && descriptor_tag(second->type, second->subtype) != item_tag::no_type) {
        row_item met = row_item::value;
        result = i_cs_ReadOutputValue(connection, status, *second, 0, met);
        // When the values end here, none follows for the target, and the caller goes straight on
        // to the tail.
        if (!in_step(result) || met == row_item::end_of_values) return result;
        // The target's value is still due, so the row cannot end at this point.
        if (met == row_item::end_of_row) return i_cs_ProtocolErrorP(connection);
    }
    return i_cs_MergeResult(result, i_cs_ReadSingleValue(connection, status, request.target));
}

worker_result i_cs_GetDataReply(c_client_connection& connection, a_request_status& status,
                                a_get_data_request& request) {
    const worker_result values = read_values(connection, status, request);
    // The tail can be found only while the reading still matches the reply.
    if (!in_step(values)) return values;
    const worker_result tail = i_cs_ReadReplyTail(
        connection, status, {{count_slot::accumulated, request.accumulated}, {count_slot::rows, request.count}});
    if (in_step(tail)) i_cs_CheckCursorGone(connection, status, request.cursor);
    return i_cs_MergeResult(tail, values);
}

worker_result i_cs_GetDataRequest(c_client_connection& connection, a_request_status& status,
                                  a_get_data_request& request) {
    a_cursor_state& cursor = request.cursor;
    worker_result result = i_cs_BeginRequest(connection, status);
    if (result == worker_result::ok) result = i_cs_CursorClosed(connection, status, cursor);
    if (result != worker_result::ok) return result;

    // The rows ahead were fetched without this column.
    if (!cursor.keeps_current_row || !cursor.cache || cursor.cache->filled() > 1) {
        // The cache survives only if it already keeps the current row and holds no more than that
        // one. Otherwise it starts afresh as a single-row cache, for which make_room later sets
        // one row aside.
        i_cs_DiscardPrefetchedRows(cursor);
        cursor.keeps_current_row = true;
        cursor.flags.set(cursor_flag::single_row_cache);
    }
    return exchange_items(
        connection, status, [&](ItemWriter& out) { i_cs_PutGetData(out, request); },
        [&] { return i_cs_GetDataReply(connection, status, request); });
}

// The application will probably ask the same of the next rows: either they bring the column along, or fetching them
// ahead is of no use.
worker_result prepare_next_rows(const a_get_data_request& request) {
    a_cursor_state& cursor = request.cursor;
    // Columns count from 1 and slots from 0, so column 3 uses slots[2]. A cursor without slots
    // passes null.
    a_column_slot* slot = cursor.slots.empty() ? nullptr : &cursor.slots[request.column - 1];
    if (i_cs_ColumnCacheable(cursor, request.column, request.target.type, request.target.length, slot) &&
        wants_plain_value(request))
        return add_get_data_column(cursor, request.column, request.target);
    // This is reached for an uncacheable column, a piece with an offset or a second variable.
    // i_cs_Prefetch then returns at once for this cursor; the next open sets the flag anew.
    cursor.flags.set(cursor_flag::prefetch_disabled);
    return worker_result::ok;
}

worker_result run_get_data(c_client_connection& connection, a_request_status& status, a_get_data_request& request) {
    const CachedValue* value = cached_piece(request);
    const worker_result result = value != nullptr ? i_cs_GetDataFromPrefetch(connection, status, request, *value)
                                                  : i_cs_GetDataRequest(connection, status, request);
    // The reply may have closed the cursor, and then there are no next rows to prepare for.
    if (!in_step(result) || !request.cursor.is_open()) return result;
    return i_cs_MergeResult(result, prepare_next_rows(request));
}

}  // namespace

worker_result i_cs_GetData(c_client_connection& connection, a_request_status& status, a_get_data_request& request) {
    // Both counts are reset before the checks, so a refused request leaves no figures from an
    // earlier call.
    request.accumulated = 0;
    request.count = 0;
    if (!request.cursor.is_open()) return record_error(status, sqlcode::cursor_not_open);
    // The functions below index with column - 1 and rely on this range: with 5 slots, columns 1 to
    // 5 pass.
    if (request.column == 0 || request.column > request.cursor.slot_count)
        return record_error(status, sqlcode::invalid_column_number);
    // The server would read the column of another row than the one that the application got last.
    if (!request.cursor.on_server_row()) return record_error(status, sqlcode::row_unavailable);
    // From here on every path must go through i_cs_EndRequest, which is why the checks that return
    // directly come first.
    if (!i_cs_ActivateRequest(connection)) return worker_result::connection_lost;
    return i_cs_EndRequest(connection, run_get_data(connection, status, request));
}

}  // namespace qv
