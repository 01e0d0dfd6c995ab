// What the test server does for the clients of its own machine.
#pragma once

#include <cstdint>
#include <string>

#include "server.h"

namespace qv::test {

// Serves shared-memory clients on threads that run until the process ends. False when the name is taken.
bool start_shared_memory(Server& server);

// Tells the client that started this process how the start went. `notice` is the value of -hn: "0,PROCESS:SECTION".
void give_start_notice(const std::string& notice, uint16_t result);

}  // namespace qv::test
