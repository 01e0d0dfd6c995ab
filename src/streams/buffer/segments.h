// The storage of packet buffers is carved out of large segments, on the heap or in sections that a peer can map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "streams/utils/shared_section.h"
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

private:
    MemPtr<uint8_t[]> heap_;
    UniqueHandle section_;
    SectionView view_;
    uint16_t size_ = 0;
    uint16_t used_ = 0;
};

// How a shared-memory peer finds a buffer of the sending process.
struct a_strm_buffer_wire_ref {
    uint32_t section_handle = 0;  // as valid in the sending process
    uint32_t offset = 0;
};
static_assert(sizeof(a_strm_buffer_wire_ref) == 8);

// Where a buffer's storage lies.
struct c_strm_buffer_ref {
    const c_strm_buffer_segment* segment = nullptr;
    uint16_t offset = 0;

    // Null and zeros for a reference into no segment.
    [[nodiscard]] uint8_t* address() const { return segment != nullptr ? segment->base() + offset : nullptr; }
    [[nodiscard]] a_strm_buffer_wire_ref get_wire_ref() const;
};

// Space is given out from the front of the newest segment, and comes back only when the whole set is destroyed.
class c_strm_buffer_segments {
public:
    // Any thread may call. A request for nothing succeeds, with a reference into no segment.
    [[nodiscard]] std::optional<c_strm_buffer_ref> allocate(size_t count, buffer_storage storage);

private:
    [[nodiscard]] std::optional<c_strm_buffer_ref> take_from_newest(size_t count, buffer_storage storage);

    CriticalSection lock_;
    OwningNodeList<c_strm_buffer_segment> segments_;
};

}  // namespace qv
