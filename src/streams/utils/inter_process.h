// The events, mutexes and process handles through which this process works with a server on the same machine.
#pragma once

#include <cstdint>

#include "utils/os/event.h"
#include "utils/os/handle.h"

namespace qv {

struct c_strm_inter_event {
    // A new event, unnamed for null, to which everyone has full access. Empty on failure.
    [[nodiscard]] static UniqueHandle Create(Event::reset_mode mode, bool initially_set, const char* name);

    static void Set(native_handle event);
};

struct c_strm_inter_mutex {
    // Empty when there is no mutex of that name.
    [[nodiscard]] static UniqueHandle Open(const char* name);

    static void Release(native_handle mutex);
};

// Takes both objects at once, or neither.
[[nodiscard]] wait_result wait_for_both(native_handle first, native_handle second, uint32_t milliseconds);

// Another process, held open so that its id cannot pass to a new one. False when it could not be opened.
class OtherProcess {
public:
    explicit OtherProcess(uint32_t process_id);

    [[nodiscard]] bool running() const;

    // One of its handles, made valid here with the same access; empty on failure.
    [[nodiscard]] UniqueHandle duplicate(uint32_t handle) const;

    explicit operator bool() const { return static_cast<bool>(process_); }

private:
    UniqueHandle process_;
};

}  // namespace qv
