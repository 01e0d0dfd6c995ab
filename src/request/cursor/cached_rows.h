// A cursor's use of its prefetch cache: sizing it, and handing its first row to host variables.
#pragma once

#include <cstdint>

#include "request/bind_list.h"
#include "request/client_connection.h"
#include "request/cursor/cursor_state.h"
#include "request/cursor/prefetch_cache.h"

namespace qv {

// Fewer rows are not worth a prefetch.
inline constexpr uint16_t min_prefetch_rows = 3;

[[nodiscard]] PrefetchBudget& budget_of(const a_cursor_state& cursor);

[[nodiscard]] inline uint16_t cached_row_count(const a_cursor_state& cursor) {
    return cursor.cache ? cursor.cache->filled() : 0;
}

// The cached rows that the server has passed already; they come first.
[[nodiscard]] inline uint16_t passed_row_count(const a_cursor_state& cursor) {
    return cursor.cache ? cursor.cache->passed_rows() : 0;
}

// Drops the first cached row, which the cursor moves onto or over, and counts the move for the server unless the server
// has passed that row already. False when nothing is cached.
bool move_past_first_cached_row(a_cursor_state& cursor);

// Makes room for one more row that the server has passed, whatever it costs: such a row cannot be had again. False
// when there is no memory for it.
[[nodiscard]] bool room_for_passed_row(a_cursor_state& cursor);

// The relative fetch offset of the first cached row, and so the lowest that prefetched rows can serve.
[[nodiscard]] inline int32_t cache_base(const a_cursor_state& cursor) {
    return cursor.keeps_current_row && cached_row_count(cursor) > 0 ? 0 : 1;
}

// Creates or resizes the cache; no rows of no columns destroy it. So do other columns while it holds rows, and the
// answer is false then.
bool prefetch_cache_resize(a_cursor_state& cursor, uint16_t rows, uint16_t columns);

// Tries ever fewer rows until the budget grants them. False when it grants none of the counts tried.
[[nodiscard]] bool i_cs_FitPrefetchRows(a_cursor_state& cursor, uint16_t rows, uint16_t columns);

// Destroys the cache and suspends prefetching.
void give_up_cache(a_cursor_state& cursor);

// When the number of travelling columns has changed: empties the cache and reshapes it, or else gives it up.
void fit_cache_to_columns(a_cursor_state& cursor);

// A column (from 1) of the first cached row; null when there is no such row or the column does not travel.
[[nodiscard]] const CachedValue* prefetch_column_get(const a_cursor_state& cursor, uint32_t column);

// Records a row's status, unless it is plain success, as any status is recorded: an error stays, and a warning gives
// way only to an error, so that the end of the rows does not hide a value that was cut on the way. Returns the outcome
// that `status` then holds, or `ok` for a row without a status.
[[nodiscard]] worker_result prefetch_row_status_record(const RowStatus& row, a_request_status& status);

// The same for the first cached row; a runtime failure when there is none.
[[nodiscard]] worker_result prefetch_first_row_status(const a_cursor_state& cursor, a_request_status& status);

// Whether a row with this status stands for one that is not there, and so has no values.
[[nodiscard]] constexpr bool is_absent_row(sqlcode code) {
    return code == sqlcode::not_found || code == sqlcode::row_unavailable;
}

// Whether a whole row with this status of its own is one that a fetch stores and counts. A fetch ends on any other row,
// and the cursor stands on it, but none of its values reach the application.
[[nodiscard]] constexpr bool is_stored_row(sqlcode code) {
    return !is_error(code) && code != sqlcode::not_found;
}

// The item's type must match the slot for which the value arrived.
[[nodiscard]] worker_result deliver_cached_value(const c_client_connection& connection, a_request_status& status,
                                                 const CachedValue& value, const a_bind_item& item, uint16_t array_row);

// Hands the first cached row, which stays cached, to one row of the host variables. A row that is not stored gives its
// status alone.
[[nodiscard]] worker_result prefetch_deliver(const c_client_connection& connection, a_request_status& status,
                                             const a_cursor_state& cursor, const a_bind_list& list, uint16_t array_row);

}  // namespace qv
