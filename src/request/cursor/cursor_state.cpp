#include "request/cursor/cursor_state.h"

#include "request/client_connection.h"
#include "request/cursor/column_slots.h"
#include "request/cursor/prefetch_cache.h"

namespace qv {

a_cursor_state::a_cursor_state() = default;
a_cursor_state::~a_cursor_state() = default;

bool a_cursor_state::on_server_row() const {
    return server_position_known && (!cache || cache->passed_rows() == 0);
}

void i_cs_DiscardPrefetchedRows(a_cursor_state& cursor) {
    cursor.flags.clear(cursor_flag::prefetch_hit_end);
    if (!cursor.cache) {
        cursor.flags.clear(cursor_flag::end_seen);
        return;
    }
    cursor.cache->drop_rows_fetched_ahead();
    cursor.flags.clear(cursor_flag::prefetch_allowed);
    const bool ends = cursor.cache->filled() > 0 && cursor.cache->last_row().status.code == sqlcode::not_found;
    if (!ends) cursor.flags.clear(cursor_flag::end_seen);
}

void i_cs_ReleaseCursorResources(c_client_connection& connection, a_cursor_state& cursor) {
    cursor.cache.reset();
    cursor.slots.clear();
    cursor.cached_column_count = 0;
    if (cursor.describe_list && !connection.describe_cache) {
        bind_list_free(*cursor.describe_list);
        connection.describe_cache = std::move(cursor.describe_list);
        connection.flags.clear(connection_flag::description_cached);
    }
    cursor.describe_list.reset();
    i_cs_FreeSavedStatus(cursor);
}

void i_cs_FreeSavedStatus(a_cursor_state& cursor) {
    cursor.saved_status.reset();
}

}  // namespace qv
