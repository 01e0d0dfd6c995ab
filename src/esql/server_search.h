#pragma once

#include <cstdint>

#include "request/client_state.h"
#include "request/worker_result.h"
#include "streams/transport/discovery/server_list.h"

namespace qv {

// Adds the servers that answer on TCP/IP, or on any other link that is started. `options` holds QV_LOCATE_... values.
[[nodiscard]] worker_result search_servers(a_client_state& client, c_srv_list& servers, uint32_t options);

// A missing name or address is the empty text.
[[nodiscard]] a_located_server describe_server(const c_srv_entry& server);

}  // namespace qv
