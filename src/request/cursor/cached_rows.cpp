/*
 * Sizes a cursor's prefetch cache within the client's shared budget and copies its first row to
 * host variables. Resizing, shrinking on refusal and giving up build on each other: a change in
 * the number of columns empties the cache, then ever smaller row counts are tried, and if none is
 * granted the cursor stops prefetching. Delivery looks at the row's own status first and then
 * finds each value through the column's slot, which knows its place in the cached row. Delivering
 * leaves the row cached; a separate step drops it and keeps the count of moves owed to the server
 * right.
 */
#include "request/cursor/cached_rows.h"

#include <algorithm>
#include <cstring>

#include "request/client_state.h"
#include "request/cursor/column_slots.h"
#include "request/value_reader.h"

namespace qv {
namespace {

uint32_t deliverable_size(const CachedValue& value, const a_value_type& type) {
    const auto stored = static_cast<uint32_t>(value.stored().size());
    switch (i_cs_TypeClass(type.type)) {
        case type_class::fixed: return stored;
        // A stored value of 20 bytes for an item of length 12 gives 12; the caller passes the full
        // length on beside it.
        case type_class::length: return std::min(stored, type.length);
        // The cell has the length that the value had on the wire, but only its digits.
        case type_class::numeric: return std::min(stored - numeric_prefix_size, type.length);
        case type_class::none: break;
    }
    return 0;
}

}  // namespace

PrefetchBudget& budget_of(const a_cursor_state& cursor) {
    return cursor.client->prefetch_budget;
}

bool prefetch_cache_resize(a_cursor_state& cursor, uint16_t rows, uint16_t columns) {
    // Success here leaves no cache behind, so a caller that needs one has to test the pointer as
    // well.
    if (rows == 0 && columns == 0) {
        cursor.cache.reset();
        return true;
    }
    const bool is_new = !cursor.cache;
    if (is_new) cursor.cache = try_new<a_prefetch_cache>(budget_of(cursor));
    if (!cursor.cache) return false;

    const bool new_shape = is_new || cursor.cache->columns() != columns;
    // A one-row cache for a cursor flagged for it is charged even where the budget would refuse.
    // This holds only while the cache is being created or given other columns; later growth can be
    // refused.
    const bool for_current_row = new_shape && rows == 1 && cursor.flags.has(cursor_flag::single_row_cache);
    if (cursor.cache->resize(rows, columns, for_current_row ? charge_mode::forced : charge_mode::refusable))
        return true;
    // Rows laid out for other columns are useless, so they go with the cache. When only the row
    // count was refused, the cache and its rows stay.
    if (is_new || (new_shape && cursor.cache->filled() > 0)) cursor.cache.reset();
    return false;
}

bool i_cs_FitPrefetchRows(a_cursor_state& cursor, uint16_t rows, uint16_t columns) {
    // The limit applies to the retries alone: the first count is tried even when it is smaller.
    // Starting from 20, the counts tried are 20, 15 and 11; the next would be 8, which ends the
    // loop.
    constexpr uint16_t fewest_rows_retried = 10;
    do {
        if (prefetch_cache_resize(cursor, rows, columns)) return cursor.cache != nullptr;
        rows = static_cast<uint16_t>(rows * 3 / 4);
    } while (rows >= fewest_rows_retried);
    return false;
}

bool move_past_first_cached_row(a_cursor_state& cursor) {
    // Has to be read before the drop, which may remove the very row that is counted here.
    const bool passed = passed_row_count(cursor) > 0;
    if (!cursor.cache || !cursor.cache->drop_first()) return false;
    if (!passed) cursor.advance(1);
    return true;
}

bool room_for_passed_row(a_cursor_state& cursor) {
    constexpr uint32_t fewest_rows = 8;
    if (!cursor.cache) cursor.cache = try_new<a_prefetch_cache>(budget_of(cursor));
    if (!cursor.cache) return false;
    a_prefetch_cache& cache = *cursor.cache;
    const uint16_t columns = cursor.cached_column_count;
    if (cache.columns() == columns && cache.free_rows() > 0) return true;
    // Rows already cached fix the number of columns, so a row of another shape cannot join them.
    if (cache.filled() > 0 && cache.columns() != columns) return false;
    // Doubling keeps resizes rare: 12 full rows lead to room for 24, and 3 lead to 8. At 65,535
    // rows the count cannot grow any more, and the answer below is false.
    const uint32_t rows = std::clamp<uint32_t>(cache.filled() * 2U, fewest_rows, UINT16_MAX);
    return rows > cache.filled() && cache.resize(static_cast<uint16_t>(rows), columns, charge_mode::forced);
}

void give_up_cache(a_cursor_state& cursor) {
    cursor.cache.reset();
    cursor.flags.clear(cursor_flag::prefetch_allowed);
}

void fit_cache_to_columns(a_cursor_state& cursor) {
    if (!cursor.cache || cursor.cache->columns() == cursor.cached_column_count) return;
    if (cursor.cache->filled() > 0) i_cs_DiscardPrefetchedRows(cursor);
    // The old capacity is the first count tried, so a cache with more columns may end up with
    // fewer rows.
    if (!i_cs_FitPrefetchRows(cursor, cursor.cache->capacity(), cursor.cached_column_count)) give_up_cache(cursor);
}

const CachedValue* prefetch_column_get(const a_cursor_state& cursor, uint32_t column) {
    if (cached_row_count(cursor) == 0 || column > cursor.slots.size()) return nullptr;
    // Columns count from 1 and slots from 0, so column 0 must not be asked for. A place beyond the
    // cache's columns belongs to a column that began to travel after these rows were laid out, and
    // they have no value for it.
    const std::optional<uint16_t> place = cursor.slots[column - 1].cache_column;
    return place && *place < cursor.cache->columns() ? &cursor.cache->first_row().values[*place] : nullptr;
}

worker_result prefetch_row_status_record(const RowStatus& row, a_request_status& status) {
    if (row.code == sqlcode::ok) return worker_result::ok;
    // The row brings codes without a text, so once they are taken over, a message left from before
    // would not belong to them.
    if (request_status_set_codes(status, {.code = row.code, .state = row.state})) request_status_free_message(status);
    return status.result();
}

worker_result prefetch_first_row_status(const a_cursor_state& cursor, a_request_status& status) {
    if (cached_row_count(cursor) == 0) return worker_result::runtime_failure;
    return prefetch_row_status_record(cursor.cache->first_row().status, status);
}

worker_result deliver_cached_value(const c_client_connection& connection, a_request_status& status,
                                   const CachedValue& value, const a_bind_item& item, uint16_t array_row) {
    const a_bind_row& variable = item.row(array_row);
    // Null and missing values are settled before any size is worked out, as they have no bytes to
    // copy.
    if (value.has(cell_flag::null)) return deliver_null(status, variable);
    if (value.has(cell_flag::no_value)) return deliver_no_data(status, variable);

    const uint32_t size = deliverable_size(value, item);
    if (variable.data != nullptr) std::memcpy(variable.data, value.stored().data(), size);
    return deliver_stored(connection, status, item, variable,
                          {.full = value.full_length(), .received = size, .pad = value.has(cell_flag::blank_padded)});
}

worker_result prefetch_deliver(const c_client_connection& connection, a_request_status& status,
                               const a_cursor_state& cursor, const a_bind_list& list, uint16_t array_row) {
    worker_result result = prefetch_first_row_status(cursor, status);
    // An absent or failed row leaves the host variables untouched.
    if (!in_step(result) || !is_stored_row(cursor.cache->first_row().status.code)) return result;

    uint32_t column = 0;
    for (const a_bind_item& item : list) {
        // Counted for skipped items too, since the number has to match the item's slot.
        ++column;
        if (item.row(array_row).data == nullptr) continue;
        const CachedValue* value = prefetch_column_get(cursor, column);
        // Ends the row at once: items before this one have been stored, and later ones are not.
        if (value == nullptr) return worker_result::runtime_failure;
        // A value that fails fails the row, whose other values are stored all the same, as from a reply.
        result = i_cs_MergeResult(result, deliver_cached_value(connection, status, *value, item, array_row));
    }
    return result;
}

}  // namespace qv
