// The requests that find and stop the server, and start and stop its databases. They need no login.
#pragma once

#include "request.h"
#include "server.h"

namespace qv::test {

bool is_control_request(const Item& item);

// Nothing is answered to a client that goes with the database it stops.
Items answer_control_request(Server& server, const Channel& client, Request request);

}  // namespace qv::test
