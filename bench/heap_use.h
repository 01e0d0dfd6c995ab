// What the process holds on its heaps, for the memory measure.
#pragma once

#include <cstddef>

namespace qv::bench {

// The bytes of the busy blocks of all heaps of the process. It walks every heap, so it is slow: call it between calls
// of the library, not inside a timed loop.
[[nodiscard]] size_t heap_bytes_in_use();

}  // namespace qv::bench
