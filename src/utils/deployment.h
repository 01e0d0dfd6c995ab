// Values that a deployment must share with its servers and tools. None of them is a secret.
#pragma once

#include <cstdint>

namespace qv::deployment {

// Scrambled profile files.

// Scrambled packets.

// The EncryptedPassword parameter.

}  // namespace qv::deployment
