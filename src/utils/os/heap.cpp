#include "utils/os/heap.h"

#include <algorithm>
#include <cstdlib>

#include "utils/checked.h"
#include "utils/memory.h"

namespace qv {

void* heap_resize(void* block, size_t size, on_exhaustion policy) {
    if constexpr (checked_build) return checked_resize(block, size, policy);
    return block == nullptr ? std::malloc(size) : std::realloc(block, size);
}

void heap_free(void* block) {
    if constexpr (checked_build) return checked_free(block);
    std::free(block);
}

}  // namespace qv

// These stand beside the heap so that whatever links the allocator also gets them in place of the runtime's.
void* operator new(size_t size) {
    return qv::mem_alloc(std::max<size_t>(size, 1));
}
void* operator new[](size_t size) {
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return qv::mem_try_alloc(std::max<size_t>(size, 1));
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* block) noexcept {
    qv::mem_free(block);
}
void operator delete[](void* block) noexcept {
    qv::mem_free(block);
}
void operator delete(void* block, size_t) noexcept {
    qv::mem_free(block);
}
void operator delete[](void* block, size_t) noexcept {
    qv::mem_free(block);
}
