// The storage of packet buffers: on the heap, a segment for each buffer; in sections that a peer can map, large
// segments that each hold several.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "streams/utils/shared_section.h"
#include "utils/flags.h"
#include "utils/list.h"
#include "utils/memory.h"
#include "utils/os/handle.h"
#include "utils/os/lock.h"

namespace qv {

enum class buffer_storage : uint8_t { shared, heap };

class c_strm_buffer_segment : public ListNode {
public:
    // A segment that can serve a request of that many bytes; null when the memory cannot be had.
    [[nodiscard]] static std::unique_ptr<c_strm_buffer_segment> create(size_t request, buffer_storage storage);

    [[nodiscard]] buffer_storage storage() const { return view_ ? buffer_storage::shared : buffer_storage::heap; }
    [[nodiscard]] uint8_t* base() const { return view_ ? view_.bytes().data() : heap_.get(); }
    [[nodiscard]] native_handle section() const { return section_.get(); }
    [[nodiscard]] size_t size() const { return size_; }

    // The offset of the next `count` bytes, when that many are left.
    [[nodiscard]] std::optional<uint16_t> take(size_t count);

    // A piece that take() gave out is no longer used; true when none is left.
    [[nodiscard]] bool release_piece() { return --users_ == 0; }

private:
    MemPtr<uint8_t[]> heap_;
    UniqueHandle section_;
    SectionView view_;
    uint16_t size_ = 0;
    uint16_t used_ = 0;
    size_t users_ = 0;  // the pieces that take() gave out and that are still used; under the set's lock
};

// How a shared-memory peer finds a buffer of the sending process.
struct a_strm_buffer_wire_ref {
    uint32_t section_handle = 0;  // as valid in the sending process
    uint32_t offset = 0;
};
static_assert(sizeof(a_strm_buffer_wire_ref) == 8);

// Where a buffer's storage lies.
struct c_strm_buffer_ref {
    c_strm_buffer_segment* segment = nullptr;
    uint16_t offset = 0;

    // Null and zeros for a reference into no segment.
    [[nodiscard]] uint8_t* address() const { return segment != nullptr ? segment->base() + offset : nullptr; }
    [[nodiscard]] a_strm_buffer_wire_ref get_wire_ref() const;
};

// Space is given out from the front of the newest segment of its kind. A heap segment goes as soon as all the space
// that it gave out has come back; a shared one stays until the whole set is destroyed, because a peer may keep a
// section that it once read mapped under its handle, and a new section could get that handle again.
class c_strm_buffer_segments {
public:
    // Any thread may call these. A request for nothing succeeds, with a reference into no segment.
    [[nodiscard]] std::optional<c_strm_buffer_ref> allocate(size_t count, buffer_storage storage);

    // The space that allocate() gave is no longer used.
    void release(c_strm_buffer_ref reference);

private:
    [[nodiscard]] std::optional<c_strm_buffer_ref> take_from_newest(size_t count, buffer_storage storage);
    [[nodiscard]] OwningNodeList<c_strm_buffer_segment>& segments(buffer_storage storage) {
        return segments_[to_underlying(storage)];
    }

    CriticalSection lock_;
    std::array<OwningNodeList<c_strm_buffer_segment>, 2> segments_;  // of each kind, in the order made
};

}  // namespace qv
