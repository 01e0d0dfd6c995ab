// The bookkeeping of the checked configuration, through which tests find leaks and overruns and exhaust the heap.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "utils/os/heap.h"

namespace qv {

#ifdef QV_CHECKED
inline constexpr bool checked_build = true;
#else
inline constexpr bool checked_build = false;
#endif

struct CheckedState {
    std::atomic<int64_t> live_blocks{0};
    std::atomic<int64_t> live_bytes{0};
    std::atomic<int64_t> peak_bytes{0};
    std::atomic<int64_t> allocations{0};
    // Kernel handles, sockets and loaded libraries.
    std::atomic<int64_t> live_handles{0};

    // Forced exhaustion: after `attempts_to_pass` more attempts the next `attempts_to_fail` fail. Only attempts whose
    // failure can be reported take part, unless `fail_fatal_attempts` is set.
    std::atomic<int64_t> attempts_to_pass{0};
    std::atomic<int64_t> attempts_to_fail{0};
    std::atomic<bool> fail_fatal_attempts{false};

    // While set, a reader of a stream connection waits, for a few seconds at most, until the connection's link has
    // ended, before it reads or skips anything.
    std::atomic<bool> readers_await_link_end{false};
    // How many such waits gave up before the link ended.
    std::atomic<int64_t> reader_holds_given_up{0};

    // The packets that stream connections have been handed by their transports, so that a test's peer can tell when
    // all that it sent has reached the library.
    std::atomic<int64_t> packets_received{0};

    // While above 0, counts down the messages that stream connections end; the one that brings it to 0 calls
    // `cancel_request` first, as a cancel of another thread that lands between the put of a request and its send.
    std::atomic<int32_t> messages_until_cancel{0};
    // Likewise for the packets that readers of stream connections find queued when they need their next one: the one
    // that brings it to 0 has the cancel land in front of it, while the request reads its reply.
    std::atomic<int32_t> packets_until_cancel{0};
    std::atomic<void (*)()> cancel_request{nullptr};

    // While set, the library's start loads this socket library in place of the system's. A link's DLL option comes
    // too late for that, since the network is started by then.
    std::atomic<const char*> socket_library{nullptr};
};

// The checked DLL exports its own as "qv_checked_state".
extern "C" CheckedState qv_checked_state;

// For the owners of operating-system objects: +1 when one is taken over, -1 when it is given up.
inline void count_handles(int change) {
    if constexpr (checked_build) qv_checked_state.live_handles += change;
}

[[nodiscard]] void* checked_resize(void* block, size_t size, on_exhaustion policy);
void checked_free(void* block);

}  // namespace qv
