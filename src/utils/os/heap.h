// The heap under the allocator of utils/memory.h. The checked configuration guards, poisons and counts its blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// What the requester will do when the heap has no room.
enum class on_exhaustion : uint8_t { report, stop };

// Allocates (null block) or resizes; the size is never 0. Null on exhaustion, which leaves the block as it was.
[[nodiscard]] void* heap_resize(void* block, size_t size, on_exhaustion policy);
void heap_free(void* block);

}  // namespace qv
