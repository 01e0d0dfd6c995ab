#pragma once

#include "server.h"

namespace qv::test {

// Serves TCP/IP clients, and datagrams when asked to, on threads that run until the process ends. Stores the port it
// got in the settings. False when a port is taken.
bool start_network(Server& server);

}  // namespace qv::test
