/*
 * Decides what a failure costs: which SQLCODE is recorded, which result the caller gets, and
 * whether the connection survives. i_cs_HandleSQLPresError sorts failures of the presentation
 * layer and hands the closed, cancelled and interrupted ones to a helper each. Protocol errors go
 * another way: they are logged where they are found, and the rest of the reply is discarded later.
 */
#include "request/failure.h"

#include <tuple>

#include "request/cancel.h"
#include "request/client_state.h"
#include "request/reply.h"
#include "streams/streams.h"
#include "utils/message_ids.h"

namespace qv {
namespace {

void log_code(const c_client_connection& connection, const char* operation, int code) {
    debug_log_write(connection.log.get(), msg::operation_failed, operation, code);
}

// A stream that ended in error, its link lost or a packet unreadable, records a lost connection. One that was closed,
// as by a drop for its peer's silence or death or by a transport that gave up its link as broken, records nothing, and
// the caller reports a communication error.
worker_result handle_closed_stream(c_client_connection& connection, a_request_status& status) {
    // Asked before the stream is aborted, since the answer decides whether it has to be.
    const stream_indicator indicator = StrmGetInd(connection.stream());
    log_code(connection, "StrmGetInd", to_underlying(indicator));
    if (indicator == stream_indicator::error) {
        request_status_set_error(status, sqlcode::connection_lost);
        StrmAbort(connection.stream());
        i_cs_FreeConnectionResources(connection);
    }
    i_cs_CloseConnection(connection, status);
    return worker_result::connection_lost;
}

worker_result handle_cancel(c_client_connection& connection, a_request_status& status) {
    // If the acknowledgement fails, its result is passed on and no cancel is recorded.
    if (const worker_result result = i_cs_CancelAcknowledged(connection); result != worker_result::ok) return result;
    request_status_set_error(status, sqlcode::cancelled);
    return worker_result::cancelled;
}

// Reading the reason may bring us here again, or lose the connection.
worker_result handle_interruption(c_client_connection& connection, a_request_status& status) {
    // The flag stops endless recursion: if i_cs_GetStatus is itself interrupted and comes back
    // here, the second pass skips the reading and goes on to close the connection.
    if (!connection.flags.has(connection_flag::interrupted)) {
        connection.flags.set(connection_flag::interrupted);
        std::ignore = i_cs_GetStatus(connection, status);
    }
    i_cs_CloseConnection(connection, status);
    // Only fills a gap; a reason that was read from the server is kept.
    if (status.code == sqlcode::ok) request_status_set_error(status, sqlcode::runtime_failure);
    return worker_result::interrupted;
}

}  // namespace

worker_result i_cs_HandleSQLPresError(c_client_connection& connection, a_request_status& status, pres_result failure) {
    // Tested before `failure`, so that even a good result ends in failure once memory has run out.
    if (connection.client.out_of_memory) return i_cs_FailConnection(connection, status);
    if (failure == pres_result::ok) return i_cs_EndRequest(connection, worker_result::ok);
    // The connection is already closed, so the status keeps whatever was recorded before.
    if (!connection.connected()) return worker_result::connection_lost;

    if (failure != pres_result::cancelled) log_code(connection, "i_cs_HandleSQLPresError", to_underlying(failure));
    i_cs_ShutOutCancel(connection);
    switch (failure) {
        case pres_result::closed: return handle_closed_stream(connection, status);
        case pres_result::cancelled: return handle_cancel(connection, status);
        case pres_result::interrupted: return handle_interruption(connection, status);
        default:
            request_status_set_error(status, sqlcode::connection_lost);
            i_cs_CloseConnection(connection, status);
            return worker_result::connection_lost;
    }
}

worker_result i_cs_FailConnection(c_client_connection& connection, a_request_status& status) {
    request_status_set_error(status, sqlcode::client_out_of_memory);
    i_cs_CloseConnection(connection, status);
    return worker_result::out_of_memory;
}

// Changes neither the connection nor the status. Whoever gets this result still has to bring the
// stream back in step.
worker_result i_cs_ProtocolErrorP(const c_client_connection& connection) {
    log_code(connection, "i_cs_ProtocolErrorP", 0);
    return worker_result::protocol_error;
}

worker_result i_cs_ResyncAfterProtocolError(c_client_connection& connection, a_request_status& status,
                                            worker_result result) {
    if (result != worker_result::protocol_error || !connection.connected()) return result;
    const pres_result discarded = SQLPresReSync(connection.stream(), resync::after_error);
    // The protocol error stands if the discarding works; otherwise the new failure takes its
    // place.
    return discarded == pres_result::ok ? result : i_cs_HandleSQLPresError(connection, status, discarded);
}

}  // namespace qv
