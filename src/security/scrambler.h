// The scrambling of packet bodies. It uses no secret, so it hides nothing from anyone who wants to read them.
#pragma once

#include <cstdint>

#include "utils/bytes.h"

namespace qv {

// In place, given the first two bytes of the packet's header. A body of up to two bytes stays as it is.
void packet_scramble(MutableBytes body, uint8_t type, uint8_t flags);
void packet_unscramble(MutableBytes body, uint8_t type, uint8_t flags);

}  // namespace qv
