// Small requests that concern the server rather than a statement.
#pragma once

#include <cstdint>
#include <span>

#include "request/client_connection.h"

namespace qv {

enum class server_string : uint16_t { kerberos_principal = 0 };

// Fetches a text that the server holds into the buffer, zero-terminated and cut to fit.
[[nodiscard]] worker_result i_cs_GetServerString(c_client_connection& connection, a_request_status& status,
                                                 server_string selector, std::span<char> buffer);

[[nodiscard]] worker_result i_cs_DeleteFile(c_client_connection& connection, a_request_status& status,
                                            const char* file_name);

// The server says yes with the warning sqlcode::needs_quotes.
[[nodiscard]] worker_result i_cs_NeedsQuotes(c_client_connection& connection, a_request_status& status,
                                             const char* identifier);

// Takes leave of the server and closes the connection; after a protocol error it stays open. Nobody learns what the
// server's status said.
[[nodiscard]] worker_result i_cs_Disconnect(c_client_connection& connection);

}  // namespace qv
