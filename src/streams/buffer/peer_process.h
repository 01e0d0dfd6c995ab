// What the buffers need to know of the server processes with which they share storage.
#pragma once

#include <cstdint>

#include "streams/utils/shared_section.h"
#include "utils/bytes.h"
#include "utils/list.h"
#include "utils/os/handle.h"
#include "utils/os/lock.h"
#include "utils/ref.h"

namespace qv {

class PeerProcess;

// The sections of one peer that are mapped here in order to read its buffers. They stay mapped as long as the map
// lives.
class c_strm_remote_section_map {
public:
    // The whole section that the peer knows by this handle; empty when it cannot be mapped. Any thread may call.
    [[nodiscard]] MutableBytes find_or_map(PeerProcess& peer, uint32_t peer_handle);

private:
    struct c_strm_remote_section : ListNode {
        uint32_t peer_handle = 0;
        SectionView view;
    };

    [[nodiscard]] MutableBytes find(uint32_t peer_handle);

    CriticalSection lock_;
    OwningNodeList<c_strm_remote_section> sections_;
};

// One lifetime of one process. A buffer that was handed to it holds a reference, so it may outlive its table's entry.
class PeerProcess : public RefCounted {
public:
    // Called with a pool's lock held: it must not allocate.
    [[nodiscard]] virtual bool is_alive() = 0;

    // One of the peer's handles, made valid in this process; empty on failure.
    [[nodiscard]] virtual UniqueHandle duplicate(uint32_t peer_handle) = 0;

    [[nodiscard]] MutableBytes section(uint32_t peer_handle) { return sections_.find_or_map(*this, peer_handle); }

private:
    c_strm_remote_section_map sections_;
};

// The peers of one root pool's connections. The shared-memory transport supplies it, and the pool owns it.
class PeerProcessTable {
public:
    virtual ~PeerProcessTable() = default;

    // Drops the dead entries that no connection uses any more.
    virtual void reap() = 0;
};

}  // namespace qv
