/*
 * Holds the steps that open and close a request: marking it active, settling what earlier work
 * left outstanding, and checking that the reply was read to its end.
 */
#include "request/frame.h"

#include "request/client_state.h"
#include "request/cursor/prefetch.h"

namespace qv {

bool i_cs_ActivateRequest(c_client_connection& connection) {
    if (!connection.connected()) return false;
    connection.flags.clear(connection_flag::nothing_to_commit);
    connection.request_active = true;
    return true;
}

worker_result i_cs_BeginRequest(c_client_connection& connection, a_request_status& status,
                                outstanding_prefetch prefetch) {
    if (connection.client.out_of_memory) return i_cs_FailConnection(connection, status);
    // The prefetch is finished only after the positions are synchronised, and not at all if that
    // failed.
    const worker_result result = i_cs_SyncCursorPositions(connection, &status, position_reports::pending);
    return result == worker_result::ok ? i_cs_FinishPrefetch(connection, status, prefetch) : result;
}

worker_result i_cs_FinishReply(c_client_connection& connection, a_request_status& status, worker_result result) {
    // A result that is out of step skips the check and goes to resynchronisation.
    return in_step(result) ? i_cs_CheckReplyDone(connection, status, result)
                           : i_cs_ResyncAfterProtocolError(connection, status, result);
}

}  // namespace qv
