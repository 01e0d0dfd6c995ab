#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "utils/bytes.h"
#include "utils/etc/byte_stream.h"

namespace qv {

// Bytes that wait for their turn, in order.
template <size_t Capacity>
class ByteQueue {
public:
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] size_t size() const { return size_; }
    [[nodiscard]] Bytes bytes() const { return std::span{bytes_}.first(size_); }

    // The room behind the bytes; grow() adds what was written there.
    [[nodiscard]] MutableBytes room() { return std::span{bytes_}.subspan(size_); }
    void grow(size_t count) { size_ += count; }

    // Takes what fits from the front of `from`.
    void push(Bytes& from) {
        MutableBytes place = room();
        grow(transfer_bytes(place, from));
    }

    void pop(size_t count) {
        size_ -= count;
        std::memmove(bytes_.data(), bytes_.data() + count, size_);
    }

    void clear() { size_ = 0; }

private:
    // The bytes may be UTF-16.
    alignas(char16_t) std::array<uint8_t, Capacity> bytes_;
    size_t size_ = 0;
};

}  // namespace qv
