#include "utils/memory.h"

#include <atomic>
#include <cstring>

#include "utils/fatal.h"
#include "utils/os/heap.h"

namespace qv {
namespace {

constinit std::atomic<out_of_memory_hook> installed_hook{nullptr};

bool caches_released() {
    const out_of_memory_hook hook = installed_hook.load();
    return hook != nullptr && hook();
}

void* resize_with_retry(void* block, size_t size, on_exhaustion policy) {
    void* resized = heap_resize(block, size, policy);
    if (resized == nullptr && caches_released()) resized = heap_resize(block, size, policy);
    if (resized == nullptr && policy == on_exhaustion::stop) fatal_error("Out of memory");
    return resized;
}

}  // namespace

void set_out_of_memory_hook(out_of_memory_hook hook) {
    installed_hook = hook;
}

void* mem_alloc(size_t size) {
    return size == 0 ? nullptr : resize_with_retry(nullptr, size, on_exhaustion::stop);
}

void* mem_try_alloc(size_t size) {
    return size == 0 ? nullptr : resize_with_retry(nullptr, size, on_exhaustion::report);
}

void* mem_calloc(size_t size) {
    void* block = mem_try_alloc(size);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

void* mem_realloc(void* block, size_t size) {
    if (block == nullptr) return mem_try_alloc(size);
    if (size != 0) return resize_with_retry(block, size, on_exhaustion::stop);
    mem_free(block);
    return nullptr;
}

void mem_free(void* block) {
    if (block != nullptr) heap_free(block);
}

char* str_dup(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t size = std::strlen(text) + 1;
    return static_cast<char*>(std::memcpy(resize_with_retry(nullptr, size, on_exhaustion::stop), text, size));
}

void* mem_alloc_callback(void* /*context*/, size_t size) {
    return mem_alloc(size == 0 ? 1 : size);
}

void mem_free_callback(void* /*context*/, void* block) {
    mem_free(block);
}

}  // namespace qv
