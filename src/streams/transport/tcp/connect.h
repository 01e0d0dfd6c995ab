#pragma once

#include "streams/port.h"
#include "streams/transport/tcp/operation.h"

namespace qv {

// Looks for the server at its cached address, then in the directory, then at the named hosts, then by datagrams, and
// makes a transport connection to the first place where it answers.
[[nodiscard]] transport_result tcp_pconn_connect(const TcpOperation& operation, ConnectAttempt& attempt);

}  // namespace qv
