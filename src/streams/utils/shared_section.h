// Page-file sections that this process shares with a server on the same machine.
#pragma once

#include <cstdint>
#include <utility>

#include "utils/bytes.h"
#include "utils/os/handle.h"

namespace qv {

struct c_strm_shm_mem {
    // A new section, unnamed for null, to which everyone has full access. Empty on failure, and when the name is taken.
    [[nodiscard]] static UniqueHandle Create(const char* name, uint32_t size);
};

// A whole section, mapped with full access. It stays valid when the section's handle is closed.
class SectionView {
public:
    SectionView() = default;

    // False afterwards when the section could not be mapped.
    explicit SectionView(native_handle section);

    SectionView(SectionView&& other) noexcept : bytes_{std::exchange(other.bytes_, {})} {}
    SectionView& operator=(SectionView&& other) noexcept {
        std::swap(bytes_, other.bytes_);
        return *this;
    }
    ~SectionView();

    // The section's size is rounded up to whole pages.
    [[nodiscard]] MutableBytes bytes() const { return bytes_; }
    explicit operator bool() const { return !bytes_.empty(); }

private:
    MutableBytes bytes_;
};

// A handle as it travels to another process. One that does not fit stops this process.
[[nodiscard]] uint32_t shm_wire_handle(native_handle handle);

}  // namespace qv
