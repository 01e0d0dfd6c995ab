#include "streams/buffer/segments.h"

#include <limits>
#include <utility>

namespace qv {
namespace {

constexpr size_t usual_segment_size = 12288;
constexpr size_t large_segment_unit = 1024;

size_t segment_size_for(size_t request) {
    return request < usual_segment_size ? usual_segment_size : (request / large_segment_unit + 1) * large_segment_unit;
}

}  // namespace

// A shared segment holds many buffers, so that a peer maps few sections. A heap segment holds one: a heap segment can
// go only with the last of its buffers, and buffers of one segment are spread over connections and freed at different
// times, so a segment of many would keep its memory long after most of its buffers had gone.
std::unique_ptr<c_strm_buffer_segment> c_strm_buffer_segment::create(size_t request, buffer_storage storage) {
    if (segment_size_for(request) > std::numeric_limits<uint16_t>::max()) return nullptr;
    const size_t size = storage == buffer_storage::heap ? request : segment_size_for(request);
    auto segment = try_new<c_strm_buffer_segment>();
    if (!segment) return nullptr;

    segment->size_ = static_cast<uint16_t>(size);
    if (storage == buffer_storage::heap) {
        segment->heap_ = try_alloc_array<uint8_t>(size);
    } else {
        segment->section_ = c_strm_shm_mem::Create(nullptr, segment->size_);
        if (segment->section_) segment->view_ = SectionView{segment->section()};
    }
    return segment->base() != nullptr ? std::move(segment) : nullptr;
}

std::optional<uint16_t> c_strm_buffer_segment::take(size_t count) {
    if (count > size() - used_) return std::nullopt;
    ++users_;
    return std::exchange(used_, static_cast<uint16_t>(used_ + count));
}

a_strm_buffer_wire_ref c_strm_buffer_ref::get_wire_ref() const {
    if (segment == nullptr) return {};
    return {.section_handle = shm_wire_handle(segment->section()), .offset = offset};
}

std::optional<c_strm_buffer_ref> c_strm_buffer_segments::allocate(size_t count, buffer_storage storage) {
    if (count == 0) return c_strm_buffer_ref{};
    if (const auto reference = take_from_newest(count, storage)) return reference;

    // Made outside the lock, since a failing allocation calls back into the streams layer.
    auto segment = c_strm_buffer_segment::create(count, storage);
    if (!segment) return std::nullopt;
    const Locked guard{lock_};
    segments(storage).append(*segment.release());
    return take_from_newest(count, storage);
}

void c_strm_buffer_segments::release(c_strm_buffer_ref reference) {
    if (reference.segment == nullptr) return;
    std::unique_ptr<c_strm_buffer_segment> emptied;
    {
        const Locked guard{lock_};
        if (reference.segment->release_piece() && reference.segment->storage() == buffer_storage::heap) {
            reference.segment->unlink();
            emptied.reset(reference.segment);
        }
    }
}

std::optional<c_strm_buffer_ref> c_strm_buffer_segments::take_from_newest(size_t count, buffer_storage storage) {
    const Locked guard{lock_};
    c_strm_buffer_segment* newest = segments(storage).last();
    if (newest == nullptr) return std::nullopt;
    const std::optional<uint16_t> offset = newest->take(count);
    if (!offset) return std::nullopt;
    return c_strm_buffer_ref{.segment = newest, .offset = *offset};
}

}  // namespace qv
