// The queue in which a server's clients announce their connect requests. The server owns it.
#pragma once

#include <cstdint>
#include <optional>

#include "streams/utils/inter_process.h"
#include "streams/utils/proc_key.h"
#include "streams/utils/shared_section.h"

namespace qv {

class c_strm_shm_request_queue {
public:
    // `section` is the queue's handle in the server. Nothing when the queue or one of its objects cannot be had.
    [[nodiscard]] static std::optional<c_strm_shm_request_queue> open(const OtherProcess& server, uint32_t section);

    // Waits until the server is ready and no other client is posting. After `signalled` and `abandoned` the caller has
    // the lock, and must post or unlock.
    [[nodiscard]] wait_result lock(uint32_t milliseconds) const;
    void unlock() const;

    // Adds an entry, wakes the server and unlocks. False, with nothing added, when the queue's indices are unsound.
    [[nodiscard]] bool post(c_strm_proc_key client, uint32_t request_section) const;

private:
    c_strm_shm_request_queue() = default;

    SectionView view_;
    UniqueHandle mutex_;
    UniqueHandle request_event_;
    UniqueHandle ready_event_;
};

}  // namespace qv
