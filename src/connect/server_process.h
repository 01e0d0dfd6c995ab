// Running a server program and learning whether it started.
#pragma once

#include <cstdint>
#include <string>

#include "request/request_status.h"

namespace qv {

// Adds the switch that tells the server where to leave its start notice, runs the line, and waits without a time limit
// until the notice comes or the process ends. `process_id` is written only on success.
[[nodiscard]] worker_result start_server_process(std::string command_line, a_request_status& status,
                                                 uint32_t& process_id);

}  // namespace qv
