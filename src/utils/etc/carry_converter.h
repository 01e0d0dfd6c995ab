#pragma once

#include <cstddef>

#include "utils/etc/byte_queue.h"
#include "utils/etc/converter.h"

namespace qv {

// The base of the converters to and from UTF-16 that work on whole characters. It carries over to the next call the
// start of a character that the input's end cut, and output that found no room.
class CarryConverter : public Converter {
public:
    void reset() override;
    convert_result convert(MutableBytes& out, Bytes& in, bool flush) final;
    [[nodiscard]] bool reports_errors() const final { return true; }

protected:
    using Converter::Converter;

    // As convert(), but stops before a character that is incomplete or does not fit, which is no failure. The UTF-16
    // side is aligned and holds whole code units, and `out` has room for at least one character.
    virtual convert_result convert_chunk(MutableBytes& out, Bytes& in, bool flush) = 0;

    // Whether the last chunk kept back output of its own for the next one.
    [[nodiscard]] virtual bool holds_output() const { return false; }

private:
    static constexpr size_t carry_size = 16;

    struct Step {
        convert_result result;
        bool stalled;  // more input is needed to go on
    };

    Step step(MutableBytes& out, Bytes& in, bool flush);
    Step convert_into(MutableBytes& out, Bytes& in, bool flush);
    Step run_chunk(MutableBytes& out, Bytes& in, bool flush);

    ByteQueue<carry_size> input_carry_;
    ByteQueue<carry_size> output_carry_;
};

}  // namespace qv
