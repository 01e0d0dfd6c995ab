#include "streams/buffer/buffer.h"

#include <atomic>
#include <cstring>
#include <new>

namespace qv {
namespace {

constexpr size_t storage_alignment = 8;

// Another process writes the peer byte.
std::atomic_ref<uint8_t> shared_byte(uint8_t& byte) {
    return std::atomic_ref<uint8_t>{byte};
}

}  // namespace

std::unique_ptr<c_strm_buffer> c_strm_buffer::create(c_strm_buffer_segments& segments, uint16_t packet_size,
                                                     buffer_storage storage) {
    const size_t space = (packet_size + prefix_size + storage_alignment - 1) / storage_alignment * storage_alignment;
    const std::optional<c_strm_buffer_ref> reference = segments.allocate(space, storage);
    if (!reference) return nullptr;
    std::unique_ptr<c_strm_buffer> buffer{new (std::nothrow) c_strm_buffer{segments, *reference, packet_size}};
    if (!buffer) segments.release(*reference);
    return buffer;
}

c_strm_buffer::c_strm_buffer(c_strm_buffer_segments& segments, c_strm_buffer_ref reference, uint16_t packet_size)
    : segments_{segments}, reference_{reference}, storage_{reference.address()}, packet_size_{packet_size} {
    std::memset(storage_, 0, prefix_size);
}

c_strm_buffer::~c_strm_buffer() {
    segments_.release(reference_);
}

a_strm_buffer_wire_ref c_strm_buffer::hand_to(PeerProcess& peer) {
    if (peer_.get() != &peer) peer_ = Ref<PeerProcess>{peer};
    shared_byte(storage_[peer_byte_at]) = 1;
    return reference_.get_wire_ref();
}

void c_strm_buffer::reclaim() {
    shared_byte(storage_[peer_byte_at]) = 0;
    peer_.reset();
}

bool c_strm_buffer::in_use() const {
    return shared_byte(storage_[peer_byte_at]) != 0;
}

bool c_strm_buffer::held_by_live_peer() const {
    return in_use() && (!peer_ || peer_->is_alive());
}

bool c_strm_buffer::attach_remote(a_strm_buffer_wire_ref wire_ref, PeerProcess& peer) {
    const MutableBytes section = peer.section(wire_ref.section_handle);

    // The peer can change its prefix at any time, so each field is read once.
    ByteReader in{section};
    in.skip(wire_ref.offset);
    const size_t length = in.le_u16();
    const uint16_t header_offset = in.le_u16();
    in.skip(prefix_size - peer_byte_at);
    if (header_offset + short_header_size > packet_size_) return false;
    const Bytes content = in.bytes(std::min<size_t>(header_offset + length, packet_size_));
    if (!in.ok()) return false;

    std::ranges::copy(content, storage_ + prefix_size);
    reset(header_offset);
    set_packet_length(content.size() - header_offset);
    shared_byte(section[wire_ref.offset + peer_byte_at]) = 0;
    return true;
}

}  // namespace qv
