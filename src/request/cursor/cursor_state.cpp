#include "request/cursor/cursor_state.h"

#include "request/client_connection.h"
#include "request/cursor/column_slots.h"
#include "request/cursor/prefetch_cache.h"

namespace qv {

a_cursor_state::a_cursor_state() = default;
a_cursor_state::~a_cursor_state() = default;

void i_cs_DiscardPrefetchedRows(a_cursor_state& cursor) {
    if (cursor.cache) {
        cursor.cache->drop_all();
        cursor.flags.clear(cursor_flag::prefetch_allowed);
    }
    cursor.flags.clear({cursor_flag::end_seen, cursor_flag::prefetch_hit_end});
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
