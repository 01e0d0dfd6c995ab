#pragma once

#include <optional>
#include <vector>

#include "streams/transport/net/interfaces.h"

namespace qv {

// Asks the best source that the system offers: its adapter list, else its IPv4 address table, else the addresses of
// the host's name. Nothing when the adapter list cannot be read or no socket library is loaded.
[[nodiscard]] std::optional<std::vector<c_net_iface>> net_query_interfaces();

}  // namespace qv
