// Streams that convert what passes through them. Both borrow the slot and the wrapped stream; their creator selects or
// resets the converter first. A failed conversion finishes the stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utils/etc/byte_queue.h"
#include "utils/etc/byte_stream.h"
#include "utils/etc/converter_slot.h"

namespace qv {

// What has happened to the bytes of one stream.
class StreamConversion {
public:
    // The worst failure so far, or ok.
    [[nodiscard]] convert_result worst() const { return worst_; }

    [[nodiscard]] uint64_t consumed_total() const { return consumed_total_; }
    [[nodiscard]] uint64_t produced_total() const { return produced_total_; }

protected:
    // What passes at a time to or from a stream that has no window.
    using Block = ByteQueue<512>;

    explicit StreamConversion(ConverterSlot& slot) : slot_{slot} {}

    convert_result stream_convert_step(MutableBytes& out, Bytes& in, bool flush);

private:
    ConverterSlot& slot_;
    convert_result worst_ = convert_result::ok;
    uint64_t consumed_total_ = 0;
    uint64_t produced_total_ = 0;
};

class ConvertingInStream final : public ByteInStream, public StreamConversion {
public:
    ConvertingInStream(ConverterSlot& slot, ByteInStream& source) : StreamConversion{slot}, source_{source} {}

    size_t read(MutableBytes buffer) override;

private:
    // False when the source has nothing to give.
    bool convert_from_source(MutableBytes& out);

    ByteInStream& source_;
    Block unconverted_;
};

class ConvertingOutStream final : public ByteOutStream, public StreamConversion {
public:
    ConvertingOutStream(ConverterSlot& slot, ByteOutStream& target) : StreamConversion{slot}, target_{target} {}
    ~ConvertingOutStream() override { drain(true); }

    // Counts bytes of the input.
    size_t write(Bytes bytes) override;

    // Ends the text: pushes out what the converter still holds, also when the stream is already finished.
    void drain(bool then_finish);

    // What the target has accepted.
    [[nodiscard]] uint64_t written_total() const { return produced_total() - refused_; }

private:
    // One step of the conversion. False when it failed or produced nothing.
    bool pass_on(Bytes& in, bool flush);
    convert_result convert_into_window(BufferedOutStream& target, Bytes& in, bool flush);
    convert_result convert_and_write(Bytes& in, bool flush);

    ByteOutStream& target_;
    size_t refused_ = 0;
};

}  // namespace qv
