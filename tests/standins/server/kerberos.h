// The test server's side of a Kerberos login, through the same GSS-API library that the client may use.
#pragma once

#include "request.h"
#include "server.h"

namespace qv::test {

// Answers the request for the server's principal, which comes before the login.
Items answer_server_string(const Server& server, Request& request);

// The client's ticket follows its login string. Starts the reply with the server's token, which proves the server to
// the client; false when the ticket is refused.
bool accept_kerberos_ticket(Request& request, Items& reply);

}  // namespace qv::test
