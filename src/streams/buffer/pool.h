// Buffers are recycled through pools: one root pool for each packet size, and a small child pool for each connection.
//
// Any thread may take and give buffers. Lock order: the set's, a child's, a root's. Nothing is allocated under them,
// because the handler of exhausted memory comes here to trim.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "streams/buffer/buffer.h"
#include "streams/buffer/peer_process.h"
#include "streams/buffer/segments.h"
#include "utils/list.h"
#include "utils/os/lock.h"

namespace qv {

class c_strm_buffer_pools;

class c_strm_buffer_pool : public ListNode {
public:
    using peer_table_factory = std::unique_ptr<PeerProcessTable> (*)();

    // A root pool, which makes its buffers and keeps the free ones: those in shared storage all, those on the heap up
    // to a bound. Size 0 stands for the default.
    c_strm_buffer_pool(c_strm_buffer_pools& set, uint16_t packet_size);

    // A child pool, which keeps up to `limit` free buffers of each kind and leaves the rest to its parent.
    c_strm_buffer_pool(c_strm_buffer_pool& parent, size_t limit);

    ~c_strm_buffer_pool();

    [[nodiscard]] uint16_t packet_size() const { return packet_size_; }

    // An empty buffer with header offset 0. Null, after a line in the global log, when none can be made.
    [[nodiscard]] PacketBuffer get_buffer(buffer_storage storage);

    // What dropping a PacketBuffer does. A buffer of another size goes to the root pool of that size.
    void free_buffer(c_strm_buffer& buffer);

    [[nodiscard]] size_t free_count(buffer_storage storage) const;

    // The table of the root pool behind this one, made with `create` on first use; null when that gave none.
    [[nodiscard]] PeerProcessTable* peer_table(peer_table_factory create);

    // Child pools: moves every free buffer to the parent.
    void give_back();

    // Child pools: draws from the root pool of that size from now on.
    void change_packet_size(uint16_t packet_size);

    // Root pools: deletes up to half of the free buffers of each kind; true when it deleted any.
    bool trim();

    // Root pools: wins back the free buffers that a peer held when it ended.
    void reclaim_dead_peers();

    // Root pools: lets the peer table drop its dead entries.
    void reap_peers() const;

private:
    struct FreeList {
        OwningNodeList<c_strm_buffer> buffers;  // in the order freed
        size_t count = 0;
    };

    [[nodiscard]] FreeList& free_list(buffer_storage storage) { return free_[to_underlying(storage)]; }
    [[nodiscard]] c_strm_buffer_pool& root();
    [[nodiscard]] PeerProcessTable* existing_peer_table() const;
    [[nodiscard]] c_strm_buffer* take_free(buffer_storage storage);
    [[nodiscard]] c_strm_buffer* take_or_grow(buffer_storage storage);
    [[nodiscard]] c_strm_buffer* grow(buffer_storage storage);

    c_strm_buffer_pools& set_;
    const size_t limit_;

    // Both change together, under the lock.
    std::atomic<c_strm_buffer_pool*> parent_;
    std::atomic<uint16_t> packet_size_;

    // Only a root pool uses these two. They outlive the buffers, which refer to them.
    c_strm_buffer_segments segments_;
    std::unique_ptr<PeerProcessTable> peers_;

    mutable CriticalSection lock_;
    std::array<FreeList, 2> free_;
};

// Where a connection gets buffers that suit its transport.
struct PacketSource {
    c_strm_buffer_pool& pool;
    buffer_storage storage = buffer_storage::heap;
    uint16_t header_offset = 0;

    // Null when no buffer can be had.
    [[nodiscard]] PacketBuffer get() const;
};

// The root pools of one streams client. They live as long as the set.
class c_strm_buffer_pools {
public:
    enum class size_match : uint8_t { exact, or_larger };

    // Makes the first pool, for the default size when `packet_size` is 0.
    explicit c_strm_buffer_pools(uint16_t packet_size);

    [[nodiscard]] c_strm_buffer_pool& default_pool() const { return *first_; }

    // Makes the pool when none matches.
    [[nodiscard]] c_strm_buffer_pool& pool_for_size(uint16_t packet_size, size_match match = size_match::exact);

    // Gives a buffer to the root pool of its own size.
    void release_buffer(c_strm_buffer& buffer);

    // True when any pool deleted a buffer.
    bool trim();

    // Wins back the buffers of dead peers in every pool, then lets the peer tables forget those peers.
    void reclaim_pools();

private:
    [[nodiscard]] c_strm_buffer_pool* find(uint16_t packet_size, size_match match);

    CriticalSection lock_;
    OwningNodeList<c_strm_buffer_pool> pools_;  // by ascending packet size
    c_strm_buffer_pool* const first_;
};

}  // namespace qv
