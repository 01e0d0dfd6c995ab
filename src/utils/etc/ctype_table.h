#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "utils/os/code_page.h"

namespace qv {

// Case mapping and lead bytes of the system's ANSI code page. Any thread may use it.
class CtypeTable {
public:
    // Asks the system once; must precede the questions below.
    void load();

    // Zero when the byte is no letter.
    [[nodiscard]] char upper(char byte) const { return entry(byte).upper; }
    [[nodiscard]] char lower(char byte) const { return entry(byte).lower; }

    // The length of the character that begins with the byte: 1 or 2.
    [[nodiscard]] size_t char_length(char byte) const { return entry(byte).is_lead ? 2 : 1; }

    [[nodiscard]] bool has_lead_bytes() const { return has_lead_bytes_; }

private:
    [[nodiscard]] AnsiByte entry(char byte) const {
        return entries_[static_cast<uint8_t>(byte)].load(std::memory_order_relaxed);
    }

    // Threads that load at the same time store the same values, so atomics serve in place of a lock.
    std::array<std::atomic<AnsiByte>, UINT8_MAX + 1> entries_{};
    std::atomic<bool> has_lead_bytes_{false};
    std::atomic<bool> loaded_{false};
};

extern CtypeTable os_ctype_table;

}  // namespace qv
