// Streams of bytes, for text that does not lie in one piece of memory. They own no memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "utils/bytes.h"

namespace qv {

class BufferedInStream;
class BufferedOutStream;

// Copies as much as both spans allow and drops it from the front of both. Returns the count.
inline size_t transfer_bytes(MutableBytes& out, Bytes& in) {
    const size_t count = std::min(out.size(), in.size());
    std::copy_n(in.begin(), count, out.begin());
    out = out.subspan(count);
    in = in.subspan(count);
    return count;
}

class ByteOutStream {
public:
    ByteOutStream(const ByteOutStream&) = delete;
    ByteOutStream& operator=(const ByteOutStream&) = delete;
    virtual ~ByteOutStream() = default;

    // Returns how many of the bytes were accepted.
    virtual size_t write(Bytes bytes) = 0;

    // Makes the stream accept nothing more.
    virtual void finish() { at_end_ = true; }

    [[nodiscard]] bool at_end() const { return at_end_; }

    // The stream itself when it has a window, else null.
    [[nodiscard]] BufferedOutStream* buffered() const { return buffered_; }

protected:
    explicit ByteOutStream(BufferedOutStream* buffered = nullptr) : buffered_{buffered} {}

private:
    BufferedOutStream* buffered_;
    bool at_end_ = false;
};

class BufferedOutStream : public ByteOutStream {
public:
    size_t write(Bytes bytes) final;
    void finish() override;

    // As write(), but inline while the window has the room.
    size_t write_fast(Bytes bytes) {
        return bytes.size() <= window_.size() ? transfer_bytes(window_, bytes) : write(bytes);
    }

    // Passes on what was written and sets a new window, or finishes the stream.
    virtual void flush() = 0;

    // The room not yet written. Who writes there drops those bytes from its front.
    [[nodiscard]] MutableBytes& window() { return window_; }

protected:
    explicit BufferedOutStream(MutableBytes window = {}) : ByteOutStream{this}, window_{window} {}

private:
    MutableBytes window_;
};

// Ends when a write finds no more room in the buffer.
class MemoryOutStream final : public BufferedOutStream {
public:
    explicit MemoryOutStream(MutableBytes buffer) : BufferedOutStream{buffer} {}
    void flush() override { finish(); }
};

class ByteInStream {
public:
    ByteInStream(const ByteInStream&) = delete;
    ByteInStream& operator=(const ByteInStream&) = delete;
    virtual ~ByteInStream() = default;

    // Both return how many bytes there were.
    virtual size_t read(MutableBytes buffer) = 0;
    virtual size_t skip(size_t count);

    // Stops early when either stream ends.
    virtual void copy_to(ByteOutStream& out, size_t count);

    // Makes the stream deliver nothing more.
    virtual void finish() { at_end_ = true; }

    [[nodiscard]] bool at_end() const { return at_end_; }

    // The stream itself when it has a window, else null.
    [[nodiscard]] BufferedInStream* buffered() const { return buffered_; }

protected:
    explicit ByteInStream(BufferedInStream* buffered = nullptr) : buffered_{buffered} {}

private:
    BufferedInStream* buffered_;
    bool at_end_ = false;
};

class BufferedInStream : public ByteInStream {
public:
    size_t read(MutableBytes buffer) final;
    size_t skip(size_t count) final;
    void copy_to(ByteOutStream& out, size_t count) final;
    void finish() override;

    // As read(), but inline while the window has the bytes.
    size_t read_fast(MutableBytes buffer) {
        return buffer.size() <= window_.size() ? transfer_bytes(buffer, window_) : read(buffer);
    }

    // Sets a window of further bytes, or finishes the stream.
    virtual void refill() = 0;

    // The bytes not yet read. Who reads there drops those bytes from its front.
    [[nodiscard]] Bytes& window() { return window_; }

    // The window, refilled first when it is empty; empty only at the stream's end.
    Bytes& filled_window();

protected:
    explicit BufferedInStream(Bytes window = {}) : ByteInStream{this}, window_{window} {}

private:
    Bytes window_;
};

// Ends when a read finds the bytes used up.
class MemoryInStream final : public BufferedInStream {
public:
    explicit MemoryInStream(Bytes bytes) : BufferedInStream{bytes} {}
    void refill() override { finish(); }
};

// As the streams' own operations, but inline for a buffered stream.
inline size_t stream_read(MutableBytes buffer, ByteInStream& in) {
    return in.buffered() != nullptr ? in.buffered()->read_fast(buffer) : in.read(buffer);
}

inline size_t stream_write(Bytes bytes, ByteOutStream& out) {
    return out.buffered() != nullptr ? out.buffered()->write_fast(bytes) : out.write(bytes);
}

// Nothing at the stream's end.
[[nodiscard]] inline std::optional<uint8_t> read_byte(ByteInStream& in) {
    uint8_t byte = 0;
    return stream_read({&byte, 1}, in) == 1 ? std::optional{byte} : std::nullopt;
}

}  // namespace qv
