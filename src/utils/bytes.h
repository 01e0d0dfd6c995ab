// Bounded access to bytes that come from outside or go there.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

namespace qv {

static_assert(std::endian::native == std::endian::little);

using Bytes = std::span<const uint8_t>;
using MutableBytes = std::span<uint8_t>;

[[nodiscard]] inline Bytes bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

[[nodiscard]] inline MutableBytes writable_bytes_of(std::span<char> buffer) {
    return {reinterpret_cast<uint8_t*>(buffer.data()), buffer.size()};
}

[[nodiscard]] inline std::string_view text_of(Bytes bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The text before the first zero byte; all of it when there is none.
[[nodiscard]] inline std::string_view terminated_text_of(Bytes bytes) {
    const std::string_view text = text_of(bytes);
    return text.substr(0, text.find('\0'));
}

// Little-endian values at any alignment, for places whose size is already known to suffice.
template <class T>
requires std::is_trivially_copyable_v<T>
[[nodiscard]] T le_get(const void* from) {
    T value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

template <class T>
requires std::is_trivially_copyable_v<T>
void le_put(void* to, T value) {
    std::memcpy(to, &value, sizeof value);
}

[[nodiscard]] inline uint16_t le_get_u16(const void* from) {
    return le_get<uint16_t>(from);
}
[[nodiscard]] inline uint32_t le_get_u32(const void* from) {
    return le_get<uint32_t>(from);
}
[[nodiscard]] inline int64_t le_get_i64(const void* from) {
    return le_get<int64_t>(from);
}

// Reads in order. A read past the end yields zero or nothing and fails the reader for good, so a parser reads all its
// fields and asks ok() once.
class ByteReader {
public:
    explicit ByteReader(Bytes data) : rest_{data} {}

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] bool at_end() const { return rest_.empty(); }
    [[nodiscard]] size_t remaining() const { return rest_.size(); }

    // What is still unread, without consuming it.
    [[nodiscard]] Bytes rest() const { return rest_; }

    Bytes bytes(size_t count) {
        if (count > rest_.size()) {
            ok_ = false;
            rest_ = {};
            return {};
        }
        const Bytes taken = rest_.first(count);
        rest_ = rest_.subspan(count);
        return taken;
    }

    void skip(size_t count) { bytes(count); }

    template <class T>
    T le() {
        const Bytes taken = bytes(sizeof(T));
        return taken.empty() ? T{} : le_get<T>(taken.data());
    }

    uint8_t u8() { return le<uint8_t>(); }
    uint16_t le_u16() { return le<uint16_t>(); }
    int16_t le_i16() { return le<int16_t>(); }
    uint32_t le_u32() { return le<uint32_t>(); }
    int32_t le_i32() { return le<int32_t>(); }
    uint64_t le_u64() { return le<uint64_t>(); }
    uint16_t be_u16() { return __builtin_bswap16(le_u16()); }
    uint32_t be_u32() { return __builtin_bswap32(le_u32()); }

    // A text field of fixed size, which ends early at a zero byte.
    std::string_view text_field(size_t size) { return terminated_text_of(bytes(size)); }

    // A text and its terminator; fails when the terminator is missing.
    std::string_view terminated_text() { return text_field(terminated_text_of(rest_).size() + 1); }

private:
    Bytes rest_;
    bool ok_ = true;
};

// Writes in order. A write that does not fit writes nothing and fails the writer for good.
class ByteWriter {
public:
    explicit ByteWriter(MutableBytes room) : room_{room} {}

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] size_t size() const { return used_; }
    [[nodiscard]] size_t remaining() const { return room_.size() - used_; }
    [[nodiscard]] MutableBytes written() const { return room_.first(used_); }

    // The next `count` bytes, for the caller to fill; empty when they do not fit.
    MutableBytes reserve(size_t count) {
        ok_ = ok_ && count <= remaining();
        if (!ok_) return {};
        used_ += count;
        return room_.subspan(used_ - count, count);
    }

    ByteWriter& bytes(Bytes data) {
        const MutableBytes place = reserve(data.size());
        if (!place.empty()) std::memcpy(place.data(), data.data(), place.size());
        return *this;
    }

    ByteWriter& zeros(size_t count) {
        const MutableBytes place = reserve(count);
        std::fill(place.begin(), place.end(), uint8_t{0});
        return *this;
    }

    // A number or enumerator, in its own width.
    template <class T>
    ByteWriter& le(T value) {
        const MutableBytes place = reserve(sizeof value);
        if (!place.empty()) le_put(place.data(), value);
        return *this;
    }

    ByteWriter& u8(uint8_t value) { return le(value); }
    ByteWriter& le_u16(uint16_t value) { return le(value); }
    ByteWriter& le_i16(int16_t value) { return le(value); }
    ByteWriter& le_u32(uint32_t value) { return le(value); }
    ByteWriter& le_i32(int32_t value) { return le(value); }
    ByteWriter& le_u64(uint64_t value) { return le(value); }
    ByteWriter& be_u16(uint16_t value) { return le(__builtin_bswap16(value)); }
    ByteWriter& be_u32(uint32_t value) { return le(__builtin_bswap32(value)); }

    ByteWriter& text(std::string_view text) { return bytes(bytes_of(text)); }
    ByteWriter& terminated_text(std::string_view value) { return text(value).u8(0); }

    // A text field of fixed size (at least 1): cut so that a zero byte always ends it, and padded with zero bytes.
    ByteWriter& text_field(std::string_view value, size_t size) {
        const std::string_view kept = value.substr(0, size - 1);
        return text(kept).zeros(size - kept.size());
    }

private:
    MutableBytes room_;
    size_t used_ = 0;
    bool ok_ = true;
};

}  // namespace qv
