// The section that the two ends of a connection share: a ring for each direction, and a flag that either may set to
// end the connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "streams/utils/ring.h"
#include "streams/utils/shared_section.h"

namespace qv {

// The client's end. One thread at a time may send, and one receive; any may close.
class ShmMailbox {
public:
    // A section for a mailbox; empty on failure.
    [[nodiscard]] static UniqueHandle create_section();

    // Sets an open, empty mailbox up in such a section; null on failure.
    [[nodiscard]] static std::unique_ptr<ShmMailbox> map(native_handle section);

    explicit ShmMailbox(SectionView view);
    ShmMailbox(const ShmMailbox&) = delete;
    ShmMailbox& operator=(const ShmMailbox&) = delete;
    ~ShmMailbox() { close(); }

    [[nodiscard]] ring_result send(const ShmRingEntry& entry) { return noted(to_server_.write(entry)); }
    [[nodiscard]] ring_result receive(ShmRingEntry& entry) { return noted(to_client_.read(entry)); }

    // Also true once a ring was found broken.
    [[nodiscard]] bool is_closed() const;

    // True when neither side had closed it before.
    bool close();

private:
    ring_result noted(ring_result result);

    SectionView view_;
    c_strm_shm_ring to_server_;
    c_strm_shm_ring to_client_;
    std::atomic<bool> broken_ = false;
};

}  // namespace qv
