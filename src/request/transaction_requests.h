// Ending transactions. While nothing has run since the last one ended, commit and rollback succeed without a request.
#pragma once

#include <cstdint>

#include "request/client_connection.h"

namespace qv {

// `count` receives count_slot::accumulated.
[[nodiscard]] worker_result i_cs_Commit(c_client_connection& connection, a_request_status& status, uint32_t& count);
[[nodiscard]] worker_result i_cs_Rollback(c_client_connection& connection, a_request_status& status, uint32_t& count);

// The second form of commit is always sent.
[[nodiscard]] worker_result i_cs_CommitMode2(c_client_connection& connection, a_request_status& status);

}  // namespace qv
