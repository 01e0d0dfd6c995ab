// A connection's bookkeeping of its open cursors and of its one outstanding prefetch.
#pragma once

#include <cstdint>

#include "request/client_connection.h"

namespace qv {

// What becomes of a prefetch reply that stands in the way of a new request.
enum class outstanding_prefetch : bool { discard, complete };

// Null clears the prefetch owner. False, and nothing changes, for a cursor while another one is the owner.
bool i_cs_SetPrefetchCursor(c_client_connection& connection, a_cursor_state* cursor);

// Gets the outstanding prefetch reply, if there is one, out of the way. Its outcome never stays in `status`.
[[nodiscard]] worker_result i_cs_FinishPrefetch(c_client_connection& connection, a_request_status& status,
                                                outstanding_prefetch action);

// False without memory.
[[nodiscard]] bool i_cs_AddCursor(c_client_connection& connection, a_cursor_state& cursor);

// Closes the cursor on this side: discards its outstanding prefetch and releases its resources.
void i_cs_ForgetCursor(c_client_connection& connection, a_cursor_state& cursor);

// Before a request that makes the cursor's prefetched rows useless: discards its outstanding prefetch, and takes its id
// from the list of touched cursors.
[[nodiscard]] worker_result i_cs_CursorClosed(c_client_connection& connection, a_request_status& status,
                                              const a_cursor_state& cursor);

// After a cursor request: discards the cursor's outstanding prefetch, and forgets the cursor when the server has said
// that it is not open.
void i_cs_CheckCursorGone(c_client_connection& connection, const a_request_status& status, a_cursor_state& cursor);

enum class closed_cursors : bool { of_transaction, all };

// Forgets the cursors that the reply being read reports as closed, except `keep`. When one of them has a prefetch
// behind that reply, the rest of the message is discarded.
void i_cs_CloseCursorsByFlags(c_client_connection& connection, closed_cursors which, const a_cursor_state* keep);

// Empties the prefetch cache of every cursor.
void i_cs_DiscardAllPrefetched(c_client_connection& connection);

// The list of touched cursors holds each id once. False without memory.
[[nodiscard]] bool i_cs_AddCursorId(c_client_connection& connection, uint32_t cursor_id);
void i_cs_RemoveCursorId(c_client_connection& connection, uint32_t cursor_id);

}  // namespace qv
