/*
 * Feeds a character converter from buffers of any size and alignment, and keeps what falls between
 * two calls. convert() drains the output carry and then repeats step(), which picks the input;
 * convert_into() picks the output buffer and run_chunk() calls the derived class's
 * convert_chunk(). The carries link successive calls, so the pieces of one text must come in
 * order, with reset() before an unrelated text.
 */
#include "utils/etc/carry_converter.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "utils/etc/unicode.h"

namespace qv {
namespace {

constexpr size_t staged_input_size = 512;
constexpr size_t staged_output_size = 1024;

// Room in which any character fits.
constexpr size_t least_direct_room = 8;

bool is_aligned_for(const CharsetInfo& charset, Bytes bytes) {
    return reinterpret_cast<uintptr_t>(bytes.data()) % charset.min_bytes == 0;
}

template <class Span>
Span whole_units(const CharsetInfo& charset, Span bytes) {
    return bytes.first(bytes.size() - bytes.size() % charset.min_bytes);
}

}  // namespace

void CarryConverter::reset() {
    Converter::reset();
    input_carry_.clear();
    output_carry_.clear();
}

convert_result CarryConverter::convert(MutableBytes& out, Bytes& in, bool flush) {
    Bytes waiting = output_carry_.bytes();
    output_carry_.pop(transfer_bytes(out, waiting));

    // A flush enters the loop even without new input, since the start of a character may still sit
    // in the input carry.
    while (!out.empty() && (flush || !in.empty() || holds_output())) {
        const auto [result, stalled] = step(out, in, flush);
        if (result != convert_result::ok) return result;
        if (stalled) {
            input_carry_.push(in);
            break;
        }
        // Under flush the loop condition stays true while there is room, so this ends the loop
        // once nothing is left.
        if (in.empty() && input_carry_.empty() && !holds_output()) break;
    }
    const bool work_remains = !in.empty() || !input_carry_.empty() || !output_carry_.empty() || holds_output();
    return out.empty() && work_remains ? convert_result::output_full : convert_result::ok;
}

// Converts straight from the caller's input unless that must be joined to the carry or aligned.
CarryConverter::Step CarryConverter::step(MutableBytes& out, Bytes& in, bool flush) {
    if (input_carry_.empty() && is_aligned_for(source(), in)) return convert_into(out, in, flush);

    ByteQueue<staged_input_size> staged;
    Bytes carried = input_carry_.bytes();
    Bytes unstaged = in;
    staged.push(carried);
    staged.push(unstaged);

    Bytes rest = staged.bytes();
    // Flushes only when all input is staged; otherwise a character cut by the end of the staging
    // queue would count as truncated.
    const Step done = convert_into(out, rest, flush && unstaged.empty());
    const size_t consumed = staged.size() - rest.size();
    // The carry was staged first, so it is used up first: with 1 byte carried and 4 consumed, 1
    // leaves the carry and 3 leave the input.
    const size_t from_carry = std::min(consumed, input_carry_.size());
    input_carry_.pop(from_carry);
    in = in.subspan(consumed - from_carry);
    return done;
}

// Converts straight into the caller's buffer unless that is unaligned or nearly full.
CarryConverter::Step CarryConverter::convert_into(MutableBytes& out, Bytes& in, bool flush) {
    if (out.size() >= least_direct_room && is_aligned_for(target(), out)) return run_chunk(out, in, flush);

    alignas(char16_t) std::array<uint8_t, staged_output_size> buffer;
    // At most carry_size bytes more than the caller can take, so the surplus fits the output
    // carry: 3 bytes of room allow 19, of which up to 16 wait.
    const MutableBytes staged = std::span{buffer}.first(std::min(out.size() + carry_size, buffer.size()));
    MutableBytes room = staged;
    const Step done = run_chunk(room, in, flush);
    Bytes produced = staged.first(staged.size() - room.size());
    transfer_bytes(out, produced);
    output_carry_.push(produced);
    return done;
}

CarryConverter::Step CarryConverter::run_chunk(MutableBytes& out, Bytes& in, bool flush) {
    const MutableBytes offered_room = whole_units(target(), out);
    const Bytes offered = whole_units(source(), in);
    MutableBytes room = offered_room;
    Bytes rest = offered;
    const convert_result result = convert_chunk(room, rest, flush);
    out = out.subspan(offered_room.size() - room.size());
    in = in.subspan(offered.size() - rest.size());

    const bool stalled = room.size() == offered_room.size() && rest.size() == offered.size();
    // Tests the full input, not the whole units offered, so a lone last byte of UTF-16 is also
    // replaced and dropped.
    if (stalled && result == convert_result::ok && flush && !in.empty()) {
        note_errors(convert_error::truncated);
        Bytes substitution = bytes_of(target().substitution);
        transfer_bytes(out, substitution);
        in = in.last(0);
    }
    return {result, stalled};
}

}  // namespace qv
