#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "utils/bytes.h"

namespace qv {

// Builds a sort key, which is cut wherever the buffer ends.
class KeyWriter {
public:
    // Announces a byte that is too large to be shifted clear of the key's own marks.
    static constexpr uint8_t escape = 0xFF;

    explicit KeyWriter(MutableBytes key) : key_{key} {}

    [[nodiscard]] bool full() const { return size_ == key_.size(); }

    void put(unsigned byte) {
        if (!full()) key_[size_++] = static_cast<uint8_t>(byte);
    }

    // The room behind the key; grow() adds what was written there.
    [[nodiscard]] MutableBytes room() const { return key_.subspan(size_); }
    void grow(size_t count) { size_ += std::min(count, room().size()); }

    // Returns the key's length.
    size_t terminate() {
        put(0);
        return size_;
    }

private:
    MutableBytes key_;
    size_t size_ = 0;
};

}  // namespace qv
