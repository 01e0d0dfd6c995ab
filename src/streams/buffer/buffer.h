// A packet buffer: one transport packet on its way into or out of a stream connection.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "streams/buffer/peer_process.h"
#include "streams/buffer/segments.h"
#include "streams/packet.h"
#include "utils/bytes.h"
#include "utils/list.h"
#include "utils/ref.h"

namespace qv {

// The storage, which a shared-memory peer reads too, begins with a prefix: packet length (2), header offset (2), peer
// byte (1). Then come as many bytes as the header offset says, which are the transport's, and then the packet.
// The peer byte is set while a peer holds the buffer, and the peer clears it.
class c_strm_buffer : public ListNode {
public:
    static constexpr size_t prefix_size = 5;

    // Null when the segments cannot provide the space.
    [[nodiscard]] static std::unique_ptr<c_strm_buffer> create(c_strm_buffer_segments& segments, uint16_t packet_size,
                                                               buffer_storage storage);

    // Gives its storage back to the segments, which must outlive it.
    ~c_strm_buffer();

    // The size of packet that it was made for.
    [[nodiscard]] uint16_t packet_size() const { return packet_size_; }
    [[nodiscard]] size_t capacity() const { return packet_size_ + prefix_size; }
    [[nodiscard]] const c_strm_buffer_ref& reference() const { return reference_; }
    [[nodiscard]] buffer_storage storage() const { return reference_.segment->storage(); }

    // Empties the buffer, before a packet is built or received in it.
    void reset(uint16_t header_offset = 0) {
        le_put(storage_ + header_offset_at, header_offset);
        set_packet_length(0);
    }

    // All the space from the packet's header on. Like packet(), it stays inside the storage whatever the prefix says.
    [[nodiscard]] MutableBytes room() const {
        const MutableBytes space{storage_ + prefix_size, packet_size_};
        return space.subspan(std::min(le_get_u16(storage_ + header_offset_at), packet_size_));
    }
    [[nodiscard]] uint8_t* header() const { return room().data(); }

    // The stored length, which whoever completes a packet keeps equal to the length in its header.
    [[nodiscard]] uint16_t packet_length() const { return le_get_u16(storage_ + packet_length_at); }
    void set_packet_length(size_t length) { le_put(storage_ + packet_length_at, static_cast<uint16_t>(length)); }

    [[nodiscard]] MutableBytes packet() const {
        const MutableBytes space = room();
        return space.first(std::min<size_t>(packet_length(), space.size()));
    }

    // Sets both lengths of a packet that was built here and ends at `end`.
    void finish_packet(const uint8_t* end) {
        strm_pkt_set_length(header(), end);
        set_packet_length(static_cast<size_t>(end - header()));
    }

    // Marks the buffer as held by the peer, and gives the reference to post to it.
    [[nodiscard]] a_strm_buffer_wire_ref hand_to(PeerProcess& peer);

    // Makes the buffer usable again without waiting for its peer.
    void reclaim();

    [[nodiscard]] bool in_use() const;

    // As in_use, but false when the peer that holds it has ended.
    [[nodiscard]] bool held_by_live_peer() const;

    // Copies the packet that a peer refers to, cut to what fits, and gives the peer its buffer back. False, with
    // nothing changed, when the peer's section cannot be mapped or the packet does not lie inside it.
    [[nodiscard]] bool attach_remote(a_strm_buffer_wire_ref wire_ref, PeerProcess& peer);

private:
    static constexpr size_t packet_length_at = 0;
    static constexpr size_t header_offset_at = 2;
    static constexpr size_t peer_byte_at = 4;

    c_strm_buffer(c_strm_buffer_segments& segments, c_strm_buffer_ref reference, uint16_t packet_size);

    c_strm_buffer_segments& segments_;
    c_strm_buffer_ref reference_;
    uint8_t* storage_;
    Ref<PeerProcess> peer_;  // to whom it was last handed
    uint16_t packet_size_;
};

class c_strm_buffer_pool;

struct ReturnToPool {
    c_strm_buffer_pool* pool = nullptr;
    void operator()(c_strm_buffer* buffer) const;
};

// A buffer on loan from a pool, which must outlive it. Dropping it gives it back.
using PacketBuffer = std::unique_ptr<c_strm_buffer, ReturnToPool>;

}  // namespace qv
