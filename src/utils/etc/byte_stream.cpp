#include "utils/etc/byte_stream.h"

#include <algorithm>
#include <array>

namespace qv {
namespace {

using Scratch = std::array<uint8_t, 4096>;

Bytes read_block(ByteInStream& in, Scratch& scratch, size_t limit) {
    const MutableBytes room = std::span{scratch}.first(std::min(limit, scratch.size()));
    return room.first(stream_read(room, in));
}

}  // namespace

void BufferedOutStream::finish() {
    ByteOutStream::finish();
    window_ = {};
}

size_t BufferedOutStream::write(Bytes bytes) {
    size_t written = 0;
    while (!at_end()) {
        written += transfer_bytes(window_, bytes);
        if (bytes.empty()) break;
        flush();
    }
    return written;
}

size_t ByteInStream::skip(size_t count) {
    Scratch scratch;
    size_t skipped = 0;
    while (!at_end() && skipped < count) {
        const Bytes block = read_block(*this, scratch, count - skipped);
        if (block.empty()) break;
        skipped += block.size();
    }
    return skipped;
}

void ByteInStream::copy_to(ByteOutStream& out, size_t count) {
    Scratch scratch;
    while (!at_end() && count > 0 && !out.at_end()) {
        const Bytes block = read_block(*this, scratch, count);
        if (block.empty()) return finish();
        count -= stream_write(block, out);
    }
}

void BufferedInStream::finish() {
    ByteInStream::finish();
    window_ = {};
}

Bytes& BufferedInStream::filled_window() {
    while (window_.empty() && !at_end()) refill();
    return window_;
}

size_t BufferedInStream::read(MutableBytes buffer) {
    size_t delivered = 0;
    while (!buffer.empty() && !filled_window().empty()) delivered += transfer_bytes(buffer, window_);
    return delivered;
}

size_t BufferedInStream::skip(size_t count) {
    size_t skipped = 0;
    while (skipped < count && !filled_window().empty()) {
        const size_t step = std::min(count - skipped, window_.size());
        window_ = window_.subspan(step);
        skipped += step;
    }
    return skipped;
}

void BufferedInStream::copy_to(ByteOutStream& out, size_t count) {
    while (count > 0 && !filled_window().empty()) {
        const size_t written = stream_write(window_.first(std::min(count, window_.size())), out);
        window_ = window_.subspan(written);
        count -= written;
        if (written == 0 || out.at_end()) return;
    }
}

}  // namespace qv
