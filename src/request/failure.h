// What a failure in the middle of a request means for the connection and for the caller.
#pragma once

#include "request/client_connection.h"
#include "request/presentation.h"

namespace qv {

// Turns a failure of the presentation layer into the request's result and records its SQLCODE. Only a cancel leaves the
// connection open.
[[nodiscard]] worker_result i_cs_HandleSQLPresError(c_client_connection& connection, a_request_status& status,
                                                    pres_result failure);

// `ok` for a presentation result that is no failure, else as i_cs_HandleSQLPresError.
[[nodiscard]] inline worker_result i_cs_CheckSQLPres(c_client_connection& connection, a_request_status& status,
                                                     pres_result result) {
    return result == pres_result::ok ? worker_result::ok : i_cs_HandleSQLPresError(connection, status, result);
}

// Records that the client is out of memory and closes the connection. Returns `out_of_memory`.
[[nodiscard]] worker_result i_cs_FailConnection(c_client_connection& connection, a_request_status& status);

// Logs that a reply does not follow the protocol. Returns `protocol_error`.
[[nodiscard]] worker_result i_cs_ProtocolErrorP(const c_client_connection& connection);

// After a protocol error, discards the rest of the reply. Passes the result on unless that fails.
[[nodiscard]] worker_result i_cs_ResyncAfterProtocolError(c_client_connection& connection, a_request_status& status,
                                                          worker_result result);

}  // namespace qv
