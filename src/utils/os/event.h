#pragma once

#include <cstdint>

#include "utils/os/handle.h"

namespace qv {

// An unnamed event, unsignalled at first. False when the system could not make it.
class Event {
public:
    enum class reset_mode : uint8_t { automatic, manual };

    explicit Event(reset_mode mode = reset_mode::automatic);

    void set() const;
    void reset() const;
    [[nodiscard]] wait_result wait(uint32_t milliseconds) const { return wait_for(handle(), milliseconds); }
    [[nodiscard]] wait_result wait_alertably(uint32_t milliseconds) const {
        return wait_alertably_for(handle(), milliseconds);
    }

    [[nodiscard]] native_handle handle() const { return handle_.get(); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    UniqueHandle handle_;
};

}  // namespace qv
