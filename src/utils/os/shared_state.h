// A counter in a named section, from which all processes that use the library draw unique numbers. The section lives
// as long as any of them holds its handle.
#pragma once

#include <cstdint>
#include <optional>

#include "utils/os/handle.h"

namespace qv {

// Opens the section, creating and seeding it when no process has it open; empty on failure.
[[nodiscard]] UniqueHandle shared_state_create();

// The next number; nothing when the section or its mutex cannot be had.
[[nodiscard]] std::optional<uint32_t> shared_state_next_id(const UniqueHandle& section);

}  // namespace qv
