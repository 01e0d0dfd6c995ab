// A recursive lock that knows its owner by its record in the thread registry.
#pragma once

#include <atomic>
#include <cstdint>

#include "utils/os/lock.h"
#include "utils/os/thread.h"

namespace qv {

class RecursiveMutex {
public:
    // Registers the calling thread when it has no record yet.
    void lock();

    // The thread that holds the lock calls this once for each `lock`.
    void unlock();

private:
    static constexpr uint32_t no_owner = 0;

    CriticalSection section_;
    // Read without the lock: only the thread that holds it can find its own id here.
    std::atomic<uint32_t> owner_id_ = no_owner;
    uint32_t depth_ = 0;
};

}  // namespace qv
