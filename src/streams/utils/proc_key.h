#pragma once

#include <cstdint>

namespace qv {

// One lifetime of one process: the system reuses process ids, and the instance number tells their users apart.
struct c_strm_proc_key {
    uint32_t process_id = 0;
    uint32_t instance = 0;

    bool operator==(const c_strm_proc_key&) const = default;

    // One of 16 buckets.
    [[nodiscard]] constexpr uint16_t hash() const {
        uint32_t folded = process_id ^ instance;
        folded ^= folded >> 16;
        folded ^= folded >> 8;
        return folded & 0xF;
    }
};
static_assert(sizeof(c_strm_proc_key) == 8);

}  // namespace qv
