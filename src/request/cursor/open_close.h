// Opening and closing a cursor.
#pragma once

#include <cstdint>

#include "request/bind_list.h"
#include "request/client_connection.h"
#include "request/cursor/cursor_state.h"
#include "request/statement_requests.h"

namespace qv {

struct a_open_request {
    a_cursor_state& cursor;
    // May be null, and so may the input values.
    const char* name = nullptr;
    const a_bind_list* input = nullptr;
    // Sent as it is.
    uint16_t option = 0;
    Flags<open_flag> flags{};

    a_execute_counts counts{};
    // From the reply: count_slot::estimate, count_slot::columns and count_slot::granted_open_flags.
    uint32_t estimate = 0;
    uint32_t columns = 0;
    uint32_t granted_flags = 0;
};

struct a_close_request {
    a_cursor_state& cursor;
    const char* name = nullptr;
};

// The cursor's open flag tells the outcome: it can stay closed after a mere warning.
[[nodiscard]] worker_result i_cs_Open(c_client_connection& connection, a_request_status& status,
                                      a_open_request& request);

// The cursor is closed on this side even when the server reports an error or the request is cancelled; a close by name
// then travels with the next request. With LazyClose that is all that is sent.
[[nodiscard]] worker_result i_cs_Close(c_client_connection& connection, a_request_status& status,
                                       const a_close_request& request);

}  // namespace qv
