// Opening a connection to a running server, short of logging in to a database.
#pragma once

#include "request/client_connection.h"
#include "utils/debug_log.h"
#include "utils/ref.h"

namespace qv {

struct a_conn_parm_set;

struct a_open_context {
    a_client_state& client;
    DebugLogClient& log;
    const a_conn_parm_set& parms;
};

// Finds the server, for as long as RetryConnectionTimeout allows, and agrees terms with it; that may record a warning.
// Null with an error recorded is a failure; null with nothing recorded means that no server answered. The client's
// transport must exist.
[[nodiscard]] Ref<c_client_connection> i_cs_ApplicationConnect(const a_open_context& context, a_request_status& status);

// As i_cs_ApplicationConnect, but creates the transport when there is none yet.
[[nodiscard]] Ref<c_client_connection> i_cs_OpenConnection(const a_open_context& context, a_request_status& status);

}  // namespace qv
