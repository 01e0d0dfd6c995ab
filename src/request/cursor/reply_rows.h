// Reading the rows of a fetch or prefetch reply, one at a time: into host variables, into the cache, or not at all.
// None of these records a row's status, because only the row on which a fetch stops has a say in its outcome.
#pragma once

#include <cstdint>

#include "request/client_connection.h"
#include "request/cursor/cursor_state.h"
#include "request/cursor/prefetch_cache.h"

namespace qv {

struct a_reply_row {
    // False when the end of the rows stood in its place.
    bool present = false;
    // It had a value for every travelling column, or a status that neither failed it nor said that it is not there, so
    // that the values that did not come count as values without data. If not, its status says why.
    bool complete = false;
    // It went into the cache.
    bool kept = false;
    // The end of the rows has been read, in its place or behind it.
    bool rows_ended = false;
    RowStatus status;
};

// Stores the values in one row of the slots' items, and returns the most severe of their results.
[[nodiscard]] worker_result i_cs_ReadRowIntoHost(c_client_connection& connection, a_request_status& status,
                                                 a_cursor_state& cursor, uint16_t array_row, a_reply_row& row);

// Appends the row to the cache. When it cannot be kept, the rows behind it are abandoned too.
[[nodiscard]] worker_result prefetch_fill(c_client_connection& connection, a_request_status& status,
                                          a_cursor_state& cursor, a_reply_row& row);

// prefetch_fill up to the end of the rows.
[[nodiscard]] worker_result cache_remaining_rows(c_client_connection& connection, a_request_status& status,
                                                 a_cursor_state& cursor);

[[nodiscard]] worker_result i_cs_SkipReplyRow(c_client_connection& connection, a_request_status& status,
                                              a_reply_row& row);

// Reads and drops everything up to the end of the rows, and adds the rows on the way to `rows` when it is given.
[[nodiscard]] worker_result skip_remaining_rows(c_client_connection& connection, a_request_status& status,
                                                uint16_t* rows = nullptr);

// Keeps the rows of a fetch's reply behind the one on which the fetch ended, at most so many, as rows that the server
// has passed, with their statuses and whatever they cost; a row without all its values keeps its status alone. More
// rows are a protocol error, and a row without memory fails the connection.
[[nodiscard]] worker_result keep_passed_rows(c_client_connection& connection, a_request_status& status,
                                             a_cursor_state& cursor, uint16_t most);

// Keeps, behind the rows that the server has passed, the end of the rows that the reply's tail reported.
void keep_passed_end(a_cursor_state& cursor);

// Skips the rows behind one that was not taken, and suspends prefetching so that no later row closes the gap.
[[nodiscard]] worker_result abandon_remaining_rows(c_client_connection& connection, a_request_status& status,
                                                   a_cursor_state& cursor, a_reply_row& row);

}  // namespace qv
