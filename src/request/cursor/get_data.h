// Reading a piece of one column of a cursor's current row. A small column that was read once travels with the
// following rows, so that asking for it again needs no request.
#pragma once

#include <cstdint>

#include "request/bind_list.h"
#include "request/client_connection.h"
#include "request/cursor/cursor_state.h"

namespace qv {

struct a_get_data_request {
    a_cursor_state& cursor;
    // From 1.
    uint16_t column;
    // Where in the value the piece starts.
    uint32_t offset;
    const a_bind_item& target;
    // A further variable for the server to fill; may be null.
    const a_bind_item* second = nullptr;

    // From the reply: count_slot::accumulated.
    uint32_t accumulated = 0;
    // From the reply: count_slot::rows. For a piece from the cache, the value's full length.
    uint32_t count = 0;
};

[[nodiscard]] worker_result i_cs_GetData(c_client_connection& connection, a_request_status& status,
                                         a_get_data_request& request);

}  // namespace qv
