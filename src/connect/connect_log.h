// The debug log of a connect or server operation.
#pragma once

#include "utils/debug_log.h"
#include "utils/ref.h"

namespace qv {

struct a_client_state;
struct a_conn_parm_set;
struct a_request_status;

// The log that LogFile and Debug ask for; null when memory is exhausted. Its lines also reach the debug-message
// callback of the SQLCA that owns `status`.
[[nodiscard]] Ref<DebugLogClient> connect_log_create(const a_conn_parm_set& parms, a_client_state& client,
                                                     const a_request_status& status);

// Writes the message of the recorded SQLCODE.
void i_cs_LogConnectError(const DebugLogClient& log, const a_request_status& status);

}  // namespace qv
