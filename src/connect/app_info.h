#pragma once

#include <string>
#include <string_view>

namespace qv {

struct a_client_state;

// The identification string, which tells the server who connects: address, host, system, process, thread, program,
// library, time zone, and the caller's own AppInfo text.
[[nodiscard]] std::string build_app_info(const a_client_state& client, std::string_view app_info);

}  // namespace qv
