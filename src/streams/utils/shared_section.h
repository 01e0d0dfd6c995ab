// Page-file sections that this process shares with a server on the same machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "utils/bytes.h"
#include "utils/os/handle.h"

namespace qv {

struct c_strm_shm_mem {
    // A new section, unnamed for null, to which everyone has full access. Empty on failure, and when the name is taken.
    [[nodiscard]] static UniqueHandle Create(const char* name, uint32_t size);

    // Empty when there is no section of that name.
    [[nodiscard]] static UniqueHandle Open(const char* name);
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

    // The record at the start of a mapped section. It fits however small the section's creator has made it.
    template <class Record>
    [[nodiscard]] Record& as() const {
        static_assert(sizeof(Record) <= page_size);
        return *reinterpret_cast<Record*>(bytes_.data());
    }

private:
    static constexpr size_t page_size = 4096;

    MutableBytes bytes_;
};

// A handle as it travels to another process. One that does not fit stops this process.
[[nodiscard]] uint32_t shm_wire_handle(native_handle handle);

}  // namespace qv
