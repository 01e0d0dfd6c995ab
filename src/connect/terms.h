// The terms of a new connection: versions, charset, language, packet size, liveness, compression and encryption.
#pragma once

#include "connect/open_connection.h"
#include "parameters/encryption_spec.h"

namespace qv {

// Proposes what the parameters ask for, judges the server's answer and puts it in force. False, with an error
// recorded, when the connection cannot be used; a charset or language that the server lacks is only a warning.
[[nodiscard]] bool agree_terms(c_client_connection& connection, const a_open_context& context,
                               c_encryption_spec encryption, a_request_status& status);

}  // namespace qv
