/*
 * Runs text through the slot's converter on its way between streams: one class pulls from a
 * source, the other pushes to a target. Their steps go through stream_convert_step, which keeps
 * the totals and the worst failure. A stream with a window is converted directly in it, any other
 * by way of a Block. The input side flushes the converter when its source ends, the output side in
 * drain.
 */
#include "utils/etc/converting_stream.h"

#include <algorithm>

namespace qv {

convert_result StreamConversion::stream_convert_step(MutableBytes& out, Bytes& in, bool flush) {
    const size_t room = out.size();
    const size_t offered = in.size();
    const convert_result result = slot_.converter().convert(out, in, flush);
    produced_total_ += room - out.size();
    consumed_total_ += offered - in.size();
    if (failed(result)) worst_ = std::max(worst_, result);
    return result;
}

size_t ConvertingInStream::read(MutableBytes buffer) {
    MutableBytes room = buffer;
    while (!at_end() && !room.empty()) {
        if (convert_from_source(room)) {
            if (failed(worst())) finish();
        } else if (source_.at_end()) {
            Bytes nothing;
            // Room left after a flush means that the converter holds nothing more. A full buffer
            // keeps the stream open, so that the next read flushes again.
            if (failed(stream_convert_step(room, nothing, true)) || !room.empty()) finish();
        } else {
            break;
        }
    }
    return buffer.size() - room.size();
}

bool ConvertingInStream::convert_from_source(MutableBytes& out) {
    if (BufferedInStream* source = source_.buffered()) {
        if (source->filled_window().empty()) return false;
        stream_convert_step(out, source->window(), false);
        return true;
    }
    if (unconverted_.empty()) unconverted_.grow(source_.read(unconverted_.room()));
    if (unconverted_.empty()) return false;
    Bytes rest = unconverted_.bytes();
    stream_convert_step(out, rest, false);
    // Only what the converter took is dropped: of 512 bytes with 500 taken, 12 stay for the next
    // call.
    unconverted_.pop(unconverted_.size() - rest.size());
    return true;
}

size_t ConvertingOutStream::write(Bytes bytes) {
    Bytes rest = bytes;
    while (!at_end() && !rest.empty()) {
        if (!pass_on(rest, false)) break;
    }
    return bytes.size() - rest.size();
}

void ConvertingOutStream::drain(bool then_finish) {
    Bytes nothing;
    // Nothing may follow a gap in the target's text.
    while (refused_ == 0) {
        if (!pass_on(nothing, true)) break;
    }
    if (then_finish) finish();
}

bool ConvertingOutStream::pass_on(Bytes& in, bool flush) {
    const uint64_t produced_before = produced_total();
    BufferedOutStream* const buffered = target_.buffered();
    if (failed(buffered != nullptr ? convert_into_window(*buffered, in, flush) : convert_and_write(in, flush))) {
        finish();
        return false;
    }
    // Progress is measured by output, which is how drain learns that the converter is empty.
    return produced_total() != produced_before;
}

convert_result ConvertingOutStream::convert_into_window(BufferedOutStream& target, Bytes& in, bool flush) {
    if (target.window().empty()) target.flush();
    if (!target.window().empty()) return stream_convert_step(target.window(), in, flush);
    // The target has no room even after a flush. output_full is no failure, so worst() stays as it
    // was.
    finish();
    return convert_result::output_full;
}

convert_result ConvertingOutStream::convert_and_write(Bytes& in, bool flush) {
    Block block;
    MutableBytes room = block.room();
    const convert_result result = stream_convert_step(room, in, flush);
    block.grow(block.room().size() - room.size());
    for (Bytes unwritten = block.bytes(); !unwritten.empty();) {
        const size_t accepted = target_.write(unwritten);
        if (accepted == 0) {
            // These bytes already count as produced, so written_total subtracts them.
            refused_ = unwritten.size();
            finish();
            break;
        }
        unwritten = unwritten.subspan(accepted);
    }
    return result;
}

}  // namespace qv
