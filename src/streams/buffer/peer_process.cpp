/*
 * Maps a peer's shared sections into this process, one mapping for each peer handle. The lock is
 * held from lookup to append, so that two threads asking for the same handle cannot both map it. A
 * failure is not recorded, so a later call tries again.
 */
#include "streams/buffer/peer_process.h"

#include "utils/memory.h"

namespace qv {

MutableBytes c_strm_remote_section_map::find_or_map(PeerProcess& peer, uint32_t peer_handle) {
    const Locked guard{lock_};
    if (const MutableBytes mapped = find(peer_handle); !mapped.empty()) return mapped;

    const UniqueHandle own_handle = peer.duplicate(peer_handle);
    auto section = try_new<c_strm_remote_section>();
    if (!own_handle || !section) return {};
    section->peer_handle = peer_handle;
    section->view = SectionView{own_handle.get()};
    if (!section->view) return {};
    sections_.append(*section.release());
    return sections_.last()->view.bytes();
}

// The caller holds lock_.
MutableBytes c_strm_remote_section_map::find(uint32_t peer_handle) {
    for (const c_strm_remote_section& section : sections_) {
        if (section.peer_handle == peer_handle) return section.view.bytes();
    }
    return {};
}

}  // namespace qv
