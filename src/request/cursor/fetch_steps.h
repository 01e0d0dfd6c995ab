// What the fetch into host variables and the fetch without them have in common.
#pragma once

#include <cstdint>

#include "request/cursor/fetch.h"
#include "request/item_writer.h"

namespace qv {

// The two kinds of fetch, inside a request that is active and that the caller ends.
[[nodiscard]] worker_result fetch_into_variables(c_client_connection& connection, a_request_status& status,
                                                 a_fetch_request& request);
[[nodiscard]] worker_result i_cs_FetchMultiRow(c_client_connection& connection, a_request_status& status,
                                               a_fetch_request& request);

// Whether the rows fetched ahead are stale, unwanted, or not where this fetch is going.
[[nodiscard]] bool bypasses_cache(const c_client_connection& connection, const a_fetch_request& request);

// Lays the rows out anew and describes them, unless the server's bindings are still those of the list.
void put_changed_bindings(ItemWriter& out, a_cursor_state& cursor, a_bind_list& list);

enum class read_ahead : bool { no, if_worthwhile };

// Puts the fetch and perhaps a prefetch behind it, and sends the message. One reply message answers both. Putting the
// fetch restarts the cursor's position delta. When a cancel throws the message away before it leaves, the server never
// moves for it: the delta becomes `delta_if_unsent`, the delta of where the cursor then stands, and is reported again.
// Once the fetch has left, where the server's cursor stands is unknown until its reply has been read.
[[nodiscard]] worker_result send_fetch(ItemWriter& out, const a_fetch_request& request, uint16_t rows, read_ahead ahead,
                                       uint16_t delta_if_unsent);

// Reads the tail of the fetch's part of the reply and merges its result with that of the rows. When the fetch failed or
// met the end, the prefetch part behind it is discarded. `tail_code`, when given, gets the code of the tail's own
// status, which a failed row may outweigh in `status`.
[[nodiscard]] worker_result finish_fetch_reply(c_client_connection& connection, a_request_status& status,
                                               a_fetch_request& request, worker_result rows_result,
                                               sqlcode* tail_code = nullptr);

}  // namespace qv
