// Facts about the calling process.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

[[nodiscard]] uint32_t os_process_id();

// The system's id of the calling thread.
[[nodiscard]] uint32_t os_thread_id();

// The full paths of the program and of the module that holds the library's code; empty when unknown or longer than
// `max_path_length`.
[[nodiscard]] std::string module_path_exe();
[[nodiscard]] std::string module_path_self();

}  // namespace qv
