// The link parameters of SPX, with their defaults filled in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "streams/transport/ipx_address.h"
#include "streams/transport/link_options.h"
#include "streams/transport/port_log.h"

namespace qv {

struct SpxOptions {
    // The number of broadcasts, and how long a probe waits for its answer.
    [[nodiscard]] uint32_t timeout_seconds() const { return given_timeout.value_or(default_link_timeout_seconds); }

    bool search_bindery = true;
    std::vector<IpxAddress> hosts;
    std::optional<uint32_t> given_timeout;
    broadcast_mode broadcasts = broadcast_mode::all;
    std::vector<std::string> socket_libraries;  // never empty
};

// Nothing, after telling the log why, when the text is not valid.
[[nodiscard]] std::optional<SpxOptions> spx_parse_link_params(std::string_view text, const PortLog& log);

}  // namespace qv
