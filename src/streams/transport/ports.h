#pragma once

#include "streams/port.h"

namespace qv {

// The factories of every protocol that the library speaks, for a new streams client.
[[nodiscard]] PortFactories transport_port_factories();

}  // namespace qv
