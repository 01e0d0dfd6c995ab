// Taking a fetched row straight from the packet into host variables, when it lies whole in the packet and each of its
// values is one that the general reader stores without a call of its own: a number of fixed size, or a text that fits
// its variable whole. Most rows are of this kind, and reading them item by item costs many times their bytes.
#pragma once

#include <cstdint>

#include "request/client_connection.h"
#include "request/cursor/cursor_state.h"
#include "request/cursor/reply_rows.h"

namespace qv {

// Stores the row in one row of the slots' items and fills `row`, exactly as the general reader would, and returns true.
// For any other row it returns false having consumed nothing; it may have stored some of the row's values, which the
// general reader then stores again in the same way.
[[nodiscard]] bool take_row_in_place(c_client_connection& connection, const a_cursor_state& cursor, uint16_t array_row,
                                     a_reply_row& row);

}  // namespace qv
