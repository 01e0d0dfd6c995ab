/*
 * Hands out packet buffers and takes them back through two levels of free lists. A request
 * searches its own pool first and then the root pool behind it, which makes new buffers from its
 * segments when it finds none free. Dropping a PacketBuffer runs free_buffer(), which keeps the
 * buffer, passes it to the root, sends it to the root of another size or deletes it. The set adds
 * root pools on demand and walks them to trim or reclaim, taking its own lock before a pool's.
 */
#include "streams/buffer/pool.h"

#include "streams/host.h"
#include "utils/message_ids.h"

namespace qv {
namespace {

constexpr size_t buffers_per_growth = 10;
constexpr int growth_attempts = 5;

// A root pool keeps free heap buffers for this much packet room and deletes the others, so that the peak of a burst
// of traffic is not held for good, while a connection that reads a long reply again and again (a megabyte is a usual
// piece of a long value) finds its buffers ready rather than making and deleting hundreds of them for each reply.
constexpr size_t kept_heap_room = 1024 * 1024;

uint16_t size_or_default(uint16_t packet_size) {
    return packet_size != 0 ? packet_size : default_packet_size;
}

}  // namespace

void ReturnToPool::operator()(c_strm_buffer* buffer) const {
    pool->free_buffer(*buffer);
}

PacketBuffer PacketSource::get() const {
    PacketBuffer buffer = pool.get_buffer(storage);
    if (buffer) buffer->reset(header_offset);
    return buffer;
}

// The bound on free heap buffers follows from the packet size: 8192 bytes allow 1048576 / 8192 =
// 128 of them. A size of 0 is replaced before the division.
c_strm_buffer_pool::c_strm_buffer_pool(c_strm_buffer_pools& set, uint16_t packet_size)
    : set_{set},
      limit_{kept_heap_room / size_or_default(packet_size)},
      parent_{nullptr},
      packet_size_{size_or_default(packet_size)} {}

c_strm_buffer_pool::c_strm_buffer_pool(c_strm_buffer_pool& parent, size_t limit)
    : set_{parent.set_}, limit_{limit}, parent_{&parent}, packet_size_{parent.packet_size()} {}

c_strm_buffer_pool::~c_strm_buffer_pool() {
    if (parent_ != nullptr) give_back();
}

PacketBuffer c_strm_buffer_pool::get_buffer(buffer_storage storage) {
    c_strm_buffer* buffer = take_free(storage);
    if (buffer == nullptr) buffer = root().take_or_grow(storage);
    if (buffer == nullptr) {
        strm_global_log_msg(msg::no_packet_buffer);
        return nullptr;
    }
    buffer->reset();
    // The deleter names this pool even when the root supplied the buffer, so the buffer comes back
    // to the pool that was asked for it. This pool must therefore outlive the buffer.
    return PacketBuffer{buffer, {this}};
}

c_strm_buffer_pool& c_strm_buffer_pool::root() {
    // Loaded once, so that the test and the dereference see the same pointer while
    // change_packet_size() may be storing another.
    c_strm_buffer_pool* parent = parent_;
    return parent != nullptr ? *parent : *this;
}

c_strm_buffer* c_strm_buffer_pool::take_free(buffer_storage storage) {
    const Locked guard{lock_};
    FreeList& list = free_list(storage);
    for (c_strm_buffer& buffer : list.buffers) {
        // A buffer on the free list can still be held by a peer. It stays listed and counted, and
        // a later search tries it again.
        if (buffer.in_use()) continue;
        buffer.unlink();
        --list.count;
        return &buffer;
    }
    return nullptr;
}

// Other threads take and free buffers between the two steps, and grow() may fail for want of
// memory, so both are tried up to five times before the caller gets null.
c_strm_buffer* c_strm_buffer_pool::take_or_grow(buffer_storage storage) {
    for (int attempt = 0; attempt < growth_attempts; ++attempt) {
        if (c_strm_buffer* buffer = take_free(storage)) return buffer;
        if (c_strm_buffer* buffer = grow(storage)) return buffer;
    }
    return nullptr;
}

// The first new buffer is the caller's, so that other threads cannot take them all.
c_strm_buffer* c_strm_buffer_pool::grow(buffer_storage storage) {
    std::unique_ptr<c_strm_buffer> first = c_strm_buffer::create(segments_, packet_size_, storage);
    for (size_t made = 1; first && made < buffers_per_growth; ++made) {
        std::unique_ptr<c_strm_buffer> buffer = c_strm_buffer::create(segments_, packet_size_, storage);
        if (!buffer) break;
        // Goes through free_buffer() rather than straight into the list, so that the bound on heap
        // buffers holds here too.
        free_buffer(*buffer.release());
    }
    return first.release();
}

// With a limit of 2, a child keeps two free buffers of a kind and passes the third to its root. A
// root keeps shared buffers without a bound, but deletes a heap buffer that comes when its list is
// full.
void c_strm_buffer_pool::free_buffer(c_strm_buffer& buffer) {
    Locked guard{lock_};
    FreeList& list = free_list(buffer.storage());
    if (buffer.packet_size() != packet_size_) {
        // Finding the other root takes the set's lock, which comes before a pool's in the lock
        // order, so this one must be let go first.
        guard.release();
        set_.release_buffer(buffer);
    } else if (list.count < limit_ || (parent_ == nullptr && buffer.storage() == buffer_storage::shared)) {
        list.buffers.append(buffer);
        ++list.count;
    } else if (parent_ != nullptr) {
        root().free_buffer(buffer);
    } else {
        guard.release();
        delete &buffer;
    }
}

size_t c_strm_buffer_pool::free_count(buffer_storage storage) const {
    const Locked guard{lock_};
    return free_[to_underlying(storage)].count;
}

PeerProcessTable* c_strm_buffer_pool::peer_table(peer_table_factory create) {
    c_strm_buffer_pool& owner = root();
    if (PeerProcessTable* table = owner.existing_peer_table()) return table;

    // Made before locking, because nothing may be allocated under the lock. Two threads may both
    // get here: the first table stored stays, and the other is deleted after the guard has
    // unlocked.
    std::unique_ptr<PeerProcessTable> table = create();
    const Locked guard{owner.lock_};
    if (!owner.peers_) owner.peers_ = std::move(table);
    return owner.peers_.get();
}

PeerProcessTable* c_strm_buffer_pool::existing_peer_table() const {
    const Locked guard{lock_};
    return peers_.get();
}

void c_strm_buffer_pool::give_back() {
    const Locked guard{lock_};
    for (FreeList& list : free_) {
        while (c_strm_buffer* buffer = node_list_pop_front(list.buffers)) root().free_buffer(*buffer);
        list.count = 0;
    }
}

void c_strm_buffer_pool::change_packet_size(uint16_t packet_size) {
    // Looked up before lock_ is taken, since this can take the set's lock and allocate a pool.
    c_strm_buffer_pool& new_parent = set_.pool_for_size(packet_size);
    const Locked guard{lock_};
    // Must come before parent_ changes, so that the free buffers reach the root of their own size.
    // It enters lock_ a second time, so the lock must admit its holder again. Buffers still handed
    // out are sorted by size when they are freed.
    give_back();
    parent_ = &new_parent;
    packet_size_ = new_parent.packet_size();
}

bool c_strm_buffer_pool::trim() {
    bool trimmed = false;
    const Locked guard{lock_};
    for (FreeList& list : free_) {
        // Rounds in favour of keeping: of 5 buffers 3 stay, and a single one is not deleted. Those
        // in use are skipped, so fewer may go.
        const size_t to_keep = list.count - list.count / 2;
        for (c_strm_buffer& buffer : list.buffers) {
            if (list.count == to_keep) break;
            if (buffer.in_use()) continue;
            delete &buffer;
            --list.count;
            trimmed = true;
        }
    }
    return trimmed;
}

void c_strm_buffer_pool::reclaim_dead_peers() {
    const Locked guard{lock_};
    for (c_strm_buffer& buffer : free_list(buffer_storage::shared).buffers) {
        if (!buffer.held_by_live_peer()) buffer.reclaim();
    }
}

void c_strm_buffer_pool::reap_peers() const {
    // The table is used after the lock is dropped; that works because peers_, once set, is not
    // replaced while the pool lives.
    if (PeerProcessTable* table = existing_peer_table()) table->reap();
}

c_strm_buffer_pools::c_strm_buffer_pools(uint16_t packet_size) : first_{new c_strm_buffer_pool{*this, packet_size}} {
    pools_.append(*first_);
}

c_strm_buffer_pool& c_strm_buffer_pools::pool_for_size(uint16_t packet_size, size_match match) {
    if (packet_size == first_->packet_size()) return *first_;
    if (c_strm_buffer_pool* pool = find(packet_size, match)) return *pool;

    auto new_pool = std::make_unique<c_strm_buffer_pool>(*this, packet_size);
    const Locked guard{lock_};
    // Searches by the new pool's size, because a requested 0 has become the default by now. If
    // another thread was faster, the surplus pool is deleted after the unlock.
    if (c_strm_buffer_pool* made_meanwhile = find(new_pool->packet_size(), size_match::exact)) return *made_meanwhile;
    node_list_insert_sorted(pools_, *new_pool, [](const c_strm_buffer_pool& pool, const c_strm_buffer_pool& other) {
        return pool.packet_size() < other.packet_size();
    });
    return *new_pool.release();
}

// The ascending order lets the search stop at the first larger pool. With pools of 4096 and 8192,
// a request for 5000 finds 8192 with or_larger and nothing with exact.
c_strm_buffer_pool* c_strm_buffer_pools::find(uint16_t packet_size, size_match match) {
    const Locked guard{lock_};
    for (c_strm_buffer_pool& pool : pools_) {
        if (pool.packet_size() == packet_size) return &pool;
        if (pool.packet_size() > packet_size) return match == size_match::or_larger ? &pool : nullptr;
    }
    return nullptr;
}

void c_strm_buffer_pools::release_buffer(c_strm_buffer& buffer) {
    pool_for_size(buffer.packet_size()).free_buffer(buffer);
}

bool c_strm_buffer_pools::trim() {
    bool trimmed = false;
    const Locked guard{lock_};
    // The compound assignment does not short-circuit, so each pool is trimmed even after one has
    // deleted something.
    for (c_strm_buffer_pool& pool : pools_) trimmed |= pool.trim();
    return trimmed;
}

// A buffer of one pool may have gone to a peer in another pool's table, hence the two rounds.
void c_strm_buffer_pools::reclaim_pools() {
    const Locked guard{lock_};
    for (c_strm_buffer_pool& pool : pools_) pool.reclaim_dead_peers();
    for (const c_strm_buffer_pool& pool : pools_) pool.reap_peers();
}

}  // namespace qv
