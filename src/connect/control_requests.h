// The requests that concern a server or a database as a whole. They need no login.
#pragma once

#include <cstdint>
#include <string_view>

#include "request/client_connection.h"

namespace qv {

struct a_conn_parm_set;

// Whether a server or database stops although it still has connections.
enum class stop_mode : uint8_t { when_unused = 0, unconditional = 1 };

[[nodiscard]] worker_result i_cs_FindEngineRequest(c_client_connection& connection, a_request_status& status,
                                                   uint16_t& server_flags);

// Sends all the parameters, after setting AutoStop to true when it is unset.
[[nodiscard]] worker_result i_cs_StartDatabaseRequest(c_client_connection& connection, a_request_status& status,
                                                      a_conn_parm_set& parms);

[[nodiscard]] worker_result i_cs_StopEngineRequest(c_client_connection& connection, a_request_status& status,
                                                   stop_mode mode);

// `ended_unanswered` is set when the request went out and the server ended the connection instead of answering, as it
// does when the connection belongs to that database.
[[nodiscard]] worker_result i_cs_StopDatabaseRequest(c_client_connection& connection, a_request_status& status,
                                                     std::string_view database, stop_mode mode, bool& ended_unanswered);

}  // namespace qv
