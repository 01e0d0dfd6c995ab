// The library's allocator. `operator new` leads to mem_alloc and its nothrow form to mem_try_alloc, so standard
// containers stop the process when memory is exhausted, and paths that must report the failure use the trying forms.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace qv {

// Asked once when the heap is exhausted. True when it released something, so that a second attempt is worthwhile.
using out_of_memory_hook = bool (*)();
void set_out_of_memory_hook(out_of_memory_hook hook);

// Null for size 0, otherwise never: exhaustion stops the process.
[[nodiscard]] void* mem_alloc(size_t size);

// Null for size 0 and on exhaustion.
[[nodiscard]] void* mem_try_alloc(size_t size);

// As mem_try_alloc, filled with zero bytes.
[[nodiscard]] void* mem_calloc(size_t size);

// As mem_try_alloc for a null block; frees for size 0; otherwise exhaustion stops the process.
[[nodiscard]] void* mem_realloc(void* block, size_t size);

void mem_free(void* block);

// A copy made with mem_alloc; null for null.
[[nodiscard]] char* str_dup(const char* text);

// The allocator in the shape that libraries with an allocation context want. Size 0 is taken as 1.
[[nodiscard]] void* mem_alloc_callback(void* context, size_t size);
void mem_free_callback(void* context, void* block);

struct MemDeleter {
    void operator()(void* block) const { mem_free(block); }
};

// Owns a block of this allocator; runs no destructor.
template <class T>
using MemPtr = std::unique_ptr<T, MemDeleter>;

// `count` zeroed elements; null for a count of 0 and on exhaustion.
template <class T>
requires std::is_trivially_destructible_v<T>
[[nodiscard]] MemPtr<T[]> try_alloc_array(size_t count) {
    size_t size = 0;
    if (__builtin_mul_overflow(count, sizeof(T), &size)) return nullptr;
    return MemPtr<T[]>{static_cast<T*>(mem_calloc(size))};
}

// As std::make_unique, but null on exhaustion.
template <class T, class... Args>
[[nodiscard]] std::unique_ptr<T> try_new(Args&&... args) {
    return std::unique_ptr<T>{new (std::nothrow) T(std::forward<Args>(args)...)};
}

}  // namespace qv
