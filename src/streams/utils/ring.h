// The ring that carries buffer references from one process to another. It has one writer and one reader, and no lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "streams/buffer/segments.h"
#include "streams/utils/proc_key.h"

namespace qv {

struct ShmRingHead {
    std::atomic<uint32_t> capacity;
    std::atomic<uint32_t> read_index;   // written by the reader only
    std::atomic<uint32_t> write_index;  // written by the writer only
};
static_assert(sizeof(ShmRingHead) == 12);

struct ShmRingEntry {
    a_strm_buffer_wire_ref buffer;
    c_strm_proc_key sender;
};
static_assert(sizeof(ShmRingEntry) == 16);

enum class ring_result : uint8_t {
    ok = 0,
    empty = 1,
    full = 2,
    was_empty = 3,  // written, and the reader may be waiting for it
    was_full = 4,   // read, and the writer may be waiting for room
    broken = 5,     // an index lies outside the ring
};

// This process's view of a ring in shared memory. The peer can overwrite all of it, so the capacity that counts is the
// number of slots given here. One slot always stays free.
class c_strm_shm_ring {
public:
    c_strm_shm_ring(ShmRingHead& head, std::span<ShmRingEntry> slots) : head_{head}, slots_{slots} {}

    // By the ring's creator, before the peer knows of it.
    void init();

    [[nodiscard]] ring_result write(const ShmRingEntry& entry);
    [[nodiscard]] ring_result read(ShmRingEntry& entry);
    [[nodiscard]] bool is_full() const { return next(head_.write_index) == head_.read_index; }

private:
    [[nodiscard]] bool inside(uint32_t index) const { return index < slots_.size(); }
    [[nodiscard]] uint32_t next(uint32_t index) const { return inside(index + 1) ? index + 1 : 0; }

    ShmRingHead& head_;
    std::span<ShmRingEntry> slots_;
};

}  // namespace qv
