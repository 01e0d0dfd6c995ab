// Asking for rows ahead of the application, reading the answer later, and telling the server how far a cursor has
// moved through such rows. A connection has at most one prefetch outstanding; its cursor is the prefetch owner.
#pragma once

#include <cstdint>

#include "request/cursor/cursor_state.h"
#include "request/worker_result.h"

namespace qv {

struct a_fetch_request;

// Asks for more rows when that is worthwhile and the budget allows it. Asking ends the message being built, and only
// then is `sent` true.
[[nodiscard]] worker_result i_cs_Prefetch(c_client_connection& connection, a_request_status& status,
                                          const a_fetch_request& request, bool& sent);

// Reads the tail of a prefetch reply whose rows have all been read. An error in it is saved on the cursor.
[[nodiscard]] worker_result i_cs_CompletePrefetch(c_client_connection& connection, a_request_status& status,
                                                  a_cursor_state& cursor);

// Gives up all that was fetched ahead for the cursor: the outstanding reply, when it is the owner, and the cached rows.
[[nodiscard]] worker_result abandon_prefetched_rows(c_client_connection& connection, a_request_status& status,
                                                    a_cursor_state& cursor);

// Reads the cursor's outstanding prefetch reply into its cache and clears the prefetch owner. An error in the reply is
// saved on the cursor, so only a lost connection or a cancel gives anything but ok and touches `status`.
[[nodiscard]] worker_result prefetch_read_reply(c_client_connection& connection, a_cursor_state& cursor,
                                                a_request_status& status);

// After a cancel every position is reported again, because the cancel may have swallowed earlier reports.
enum class position_reports : bool { pending, all };

// Puts the position deltas of the connection's cursors. They travel with the next request and are not answered. A null
// status stands for one that nobody reads.
[[nodiscard]] worker_result i_cs_SyncCursorPositions(c_client_connection& connection, a_request_status* status,
                                                     position_reports which);

}  // namespace qv
