#include "request/connection_cursors.h"

#include <utility>

#include "request/cursor/cursor_state.h"
#include "request/cursor/prefetch.h"
#include "request/failure.h"

namespace qv {
namespace {

// A failure to discard shows again at the next read, where there is a status to record it in.
void abandon_prefetch(c_client_connection& connection, const a_cursor_state& cursor, resync mode) {
    if (connection.prefetch_owner != &cursor) return;
    connection.prefetch_owner = nullptr;
    // Unless it is taken note of, the end of the request would wait for an acknowledgement that has come already.
    if (SQLPresReSync(connection.stream(), mode) == pres_result::cancelled)
        connection.request_flags.clear(request_flag::cancel_sent);
}

// The prefetch shares one message with the reply being read. After an error in that reply the server leaves the
// prefetch unanswered, and waiting for its rows would swallow the next reply.
void abandon_prefetch_behind_reply(c_client_connection& connection, const a_cursor_state& cursor) {
    if (connection.prefetch_owner != &cursor) return;
    if (SQLPresReplyDone(connection.stream()) == reply_state::no) {
        abandon_prefetch(connection, cursor, resync::after_error);
    }
    connection.prefetch_owner = nullptr;
}

}  // namespace

bool i_cs_SetPrefetchCursor(c_client_connection& connection, a_cursor_state* cursor) {
    if (cursor != nullptr && connection.prefetch_owner != nullptr) return cursor == connection.prefetch_owner;
    connection.prefetch_owner = cursor;
    return true;
}

worker_result i_cs_FinishPrefetch(c_client_connection& connection, a_request_status& status,
                                  outstanding_prefetch action) {
    a_cursor_state* const cursor = std::exchange(connection.prefetch_owner, nullptr);
    if (cursor == nullptr) return worker_result::ok;

    if (action == outstanding_prefetch::discard) {
        cursor->flags.clear(cursor_flag::prefetch_allowed);
        return i_cs_CheckSQLPres(connection, status, SQLPresReSync(connection.stream(), resync::abandon_pending));
    }
    return prefetch_read_reply(connection, *cursor, status);
}

bool i_cs_AddCursor(c_client_connection& connection, a_cursor_state& cursor) {
    return connection.cursors.insert_first(&cursor);
}

void i_cs_ForgetCursor(c_client_connection& connection, a_cursor_state& cursor) {
    abandon_prefetch(connection, cursor, resync::abandon_pending);
    if (!connection.cursors.remove(&cursor)) return;
    i_cs_ReleaseCursorResources(connection, cursor);
    cursor.flags.clear(cursor_flag::open);
}

worker_result i_cs_CursorClosed(c_client_connection& connection, a_request_status& status,
                                const a_cursor_state& cursor) {
    i_cs_RemoveCursorId(connection, cursor.cursor_id);
    if (connection.prefetch_owner != &cursor) return worker_result::ok;
    return i_cs_FinishPrefetch(connection, status, outstanding_prefetch::discard);
}

void i_cs_CheckCursorGone(c_client_connection& connection, const a_request_status& status, a_cursor_state& cursor) {
    abandon_prefetch(connection, cursor, resync::abandon_pending);
    if (status.code == sqlcode::cursor_not_open) i_cs_ForgetCursor(connection, cursor);
}

void i_cs_CloseCursorsByFlags(c_client_connection& connection, closed_cursors which, const a_cursor_state* keep) {
    const uint32_t kept_id = keep != nullptr ? keep->cursor_id : 0;
    // From the back, so that forgetting a cursor moves none that is still to be looked at.
    for (size_t place = connection.cursors.size(); place-- > 0;) {
        a_cursor_state& cursor = *connection.cursors[place];
        const bool closed = which == closed_cursors::all || cursor.open_flags.has(open_flag::closes_with_transaction);
        if (!closed || cursor.cursor_id == kept_id) continue;
        abandon_prefetch_behind_reply(connection, cursor);
        i_cs_ForgetCursor(connection, cursor);
    }
}

void i_cs_DiscardAllPrefetched(c_client_connection& connection) {
    for (a_cursor_state* cursor : connection.cursors) {
        if (cursor->cache == nullptr) continue;
        i_cs_DiscardPrefetchedRows(*cursor);
        i_cs_RemoveCursorId(connection, cursor->cursor_id);
    }
}

bool i_cs_AddCursorId(c_client_connection& connection, uint32_t cursor_id) {
    return connection.cursor_ids.contains(cursor_id) || connection.cursor_ids.insert_first(cursor_id);
}

void i_cs_RemoveCursorId(c_client_connection& connection, uint32_t cursor_id) {
    connection.cursor_ids.remove(cursor_id);
}

}  // namespace qv
