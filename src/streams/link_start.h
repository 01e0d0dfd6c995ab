// Starting the ports of a streams client.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "streams/protocol.h"
#include "utils/os/lock.h"

namespace qv {

class c_strm_client;
class DebugLogClient;

// Serialises the starting of ports in the whole process. Never taken under a lock of the link manager.
extern CriticalSection link_start_lock;

enum class link_start_result : uint8_t {
    running = 0,
    failed = 1,
    unavailable = 8,
    refused = 9,
    bad_link_params = 10,
};

// Starts the port of one protocol, unless it runs already.
[[nodiscard]] link_start_result StrmStartLink(c_strm_client& client, link_protocol protocol,
                                              std::string_view link_params, DebugLogClient* log);

// What starting one or several links came to.
struct StartedLinks {
    bool ok = true;
    uint32_t count = 0;  // of the ports started by this call
    std::string error = {};
};

// As StrmStartLink, but silent about a port that runs already, and with the reason for a failure as a text.
[[nodiscard]] StartedLinks strm_ensure_link(c_strm_client& client, link_protocol protocol, std::string_view link_params,
                                            DebugLogClient* log);

// TCP/IP and SPX. It is enough that one of them runs, as long as neither refused.
[[nodiscard]] StartedLinks StrmStartDefaultLinks(c_strm_client& client, std::string_view link_params,
                                                 DebugLogClient* log);

// The links of a CommLinks value, up to the first that fails.
[[nodiscard]] StartedLinks StrmStartLinks(std::string_view comm_links, c_strm_client& client, DebugLogClient* log);

}  // namespace qv
