// Moving a cursor and receiving its rows: from the cache, from the outstanding prefetch reply, or from the server.
#pragma once

#include <cstdint>
#include <optional>

#include "request/bind_list.h"
#include "request/client_connection.h"
#include "request/cursor/cursor_state.h"

namespace qv {

// Sent with the fetch.
enum class fetch_mode : uint16_t {
    absolute = 0x1,
    // Set by the worker: the first rows of this array came from prefetched data.
    continued = 0x2,
    no_prefetch = 0x8,
    has_host_variables = 0x10,
};

struct a_fetch_request {
    [[nodiscard]] bool refuses_prefetch() const { return mode.has(fetch_mode::no_prefetch) || fetch_size == 0; }

    a_cursor_state& cursor;
    // Null for a fetch that only moves the cursor.
    a_bind_list* list = nullptr;
    // Passed on with a prefetch.
    std::optional<uint16_t> fetch_size{};
    // For a relative fetch 1 is the next row. The worker may lower it by the rows that it has passed.
    int32_t offset = 1;
    uint16_t first_array_row = 0;
    // 0 when the caller gave no count.
    uint16_t rows = 0;
    bool bypass_cache = false;
    Flags<fetch_mode> mode{};

    // From the reply: count_slot::fetch_detail. When the client finds by itself that the row lies past the end, the
    // distance.
    uint32_t detail = 0;
    uint16_t rows_delivered = 0;
    // From the reply: count_slot::accumulated.
    uint32_t accumulated = 0;
};

[[nodiscard]] worker_result i_cs_Fetch(c_client_connection& connection, a_request_status& status,
                                       a_fetch_request& request);

}  // namespace qv
