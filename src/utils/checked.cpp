#include "utils/checked.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "utils/fatal.h"

namespace qv {

constinit CheckedState qv_checked_state;

namespace {

constexpr uint64_t live_mark = 0x4556'494C'4B4C'4256;
constexpr int fresh_poison = 0xCD;
constexpr int freed_poison = 0xDD;
constexpr std::array<uint64_t, 2> tail_guard{0xFDFD'FDFD'FDFD'FDFD, 0xFDFD'FDFD'FDFD'FDFD};

struct alignas(std::max_align_t) BlockHeader {
    size_t size;
    uint64_t mark;
};

constexpr size_t overhead = sizeof(BlockHeader) + sizeof(tail_guard);

bool take_one(std::atomic<int64_t>& counter) {
    int64_t left = counter.load();
    while (left > 0 && !counter.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
}

bool told_to_fail(on_exhaustion policy) {
    CheckedState& state = qv_checked_state;
    if (policy == on_exhaustion::stop && !state.fail_fatal_attempts) return false;
    return !take_one(state.attempts_to_pass) && take_one(state.attempts_to_fail);
}

void count_block(int change, size_t size) {
    CheckedState& state = qv_checked_state;
    state.live_blocks += change;
    const int64_t bytes = state.live_bytes += change * static_cast<int64_t>(size);
    int64_t peak = state.peak_bytes.load();
    while (bytes > peak && !state.peak_bytes.compare_exchange_weak(peak, bytes)) {
    }
}

BlockHeader* verified_header(void* block) {
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    if (header->mark != live_mark) fatal_error("Heap check: the block is not allocated");
    if (std::memcmp(static_cast<char*>(block) + header->size, tail_guard.data(), sizeof(tail_guard)) != 0) {
        fatal_error("Heap check: the block was overrun");
    }
    return header;
}

void* allocate(size_t size) {
    if (size > PTRDIFF_MAX - overhead) return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(size + overhead));
    if (header == nullptr) return nullptr;
    *header = {.size = size, .mark = live_mark};
    char* block = reinterpret_cast<char*>(header + 1);
    std::memset(block, fresh_poison, size);
    std::memcpy(block + size, tail_guard.data(), sizeof(tail_guard));
    ++qv_checked_state.allocations;
    count_block(+1, size);
    return block;
}

}  // namespace

// A resized block always moves, so that a pointer kept into the old one shows at once.
void* checked_resize(void* block, size_t size, on_exhaustion policy) {
    void* resized = told_to_fail(policy) ? nullptr : allocate(size);
    if (resized != nullptr && block != nullptr) {
        std::memcpy(resized, block, std::min(size, verified_header(block)->size));
        checked_free(block);
    }
    return resized;
}

void checked_free(void* block) {
    BlockHeader* header = verified_header(block);
    count_block(-1, header->size);
    std::memset(header, freed_poison, header->size + overhead);
    asm volatile("" : : "r"(header) : "memory");  // or the compiler drops the poison as a store to dead memory
    std::free(header);
}

}  // namespace qv
