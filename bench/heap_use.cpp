/*
 * Fetches the list of the process's heaps, then walks each one that it can lock and sums the busy
 * blocks.
 */
#include "heap_use.h"

#include <windows.h>

#include <vector>

namespace qv::bench {

size_t heap_bytes_in_use() {
    std::vector<HANDLE> heaps(64);
    for (;;) {
        const DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
        // With 70 heaps the first call returns 70 against room for 64, so the list grows and is
        // fetched again.
        if (count <= heaps.size()) {
            heaps.resize(count);
            break;
        }
        heaps.resize(count);
    }
    size_t total = 0;
    for (HANDLE heap : heaps) {
        if (!HeapLock(heap)) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry)) {
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) total += entry.cbData;
        }
        HeapUnlock(heap);
    }
    return total;
}

}  // namespace qv::bench
