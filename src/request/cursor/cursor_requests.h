// The requests on an open cursor other than fetching: changing rows through it, resuming, explaining and describing it.
// A reply can close the cursor, so the caller looks at its open flag afterwards.
#pragma once

#include <cstdint>

#include "request/bind_list.h"
#include "request/client_connection.h"
#include "request/cursor/cursor_state.h"
#include "request/describe.h"
#include "request/statement_requests.h"

namespace qv {

struct a_put_request {
    a_cursor_state& cursor;
    // The values of all rows, as one row of the list.
    const a_bind_list& input;
    // May be null.
    const a_bind_list* output = nullptr;
    uint16_t rows = 1;

    a_execute_counts counts{};
    // From the reply: count_slot::put_detail.
    uint32_t detail = 0;
};

struct a_update_request {
    a_cursor_state& cursor;
    const a_bind_list& input;

    a_execute_counts counts{};
};

struct a_delete_request {
    a_cursor_state& cursor;
    // Passed to the server; either may be null.
    const char* first_name = nullptr;
    const char* second_name = nullptr;

    a_execute_counts counts{};
};

struct a_resume_request {
    a_cursor_state& cursor;

    // From the reply: count_slot::columns.
    uint32_t columns = 0;
};

struct a_explain_request {
    a_cursor_state& cursor;
    const a_bind_item& value;

    // From the reply: count_slot::estimate.
    uint32_t estimate = 0;
};

// These four give up the cursor's prefetched rows. A put of no rows sends nothing.
[[nodiscard]] worker_result i_cs_Put(c_client_connection& connection, a_request_status& status, a_put_request& request);
[[nodiscard]] worker_result i_cs_Update(c_client_connection& connection, a_request_status& status,
                                        a_update_request& request);
[[nodiscard]] worker_result i_cs_Delete(c_client_connection& connection, a_request_status& status,
                                        a_delete_request& request);
[[nodiscard]] worker_result i_cs_Resume(c_client_connection& connection, a_request_status& status,
                                        a_resume_request& request);

[[nodiscard]] worker_result i_cs_Explain(c_client_connection& connection, a_request_status& status,
                                         a_explain_request& request);

// The described list lasts until the connection's next request, even when the reply has closed the cursor.
[[nodiscard]] worker_result i_cs_DescribeCursor(c_client_connection& connection, a_request_status& status,
                                                a_cursor_state& cursor, a_describe_request& request);

}  // namespace qv
