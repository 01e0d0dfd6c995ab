/*
 * Finishes a received text in its host variable and finds out whether it was cut. i_cs_FixString
 * wraps the variable in a TextVariable, finish_text chooses blanks, a terminator or both by the
 * wire type, and the outcome decides which length goes into the length cell. The value's bytes
 * must already be in place, since the code here writes just what follows or ends them. The padding
 * option is shared by all connections.
 */
#include "request/string_fixing.h"

#include <algorithm>
#include <atomic>

#include "utils/bytes.h"

namespace qv {
namespace {

constexpr size_t largest_size = 32767;
constexpr uint16_t utf16_width = 2;

std::atomic<string_padding> padding_option = string_padding::always;

// A host variable seen as code units of one or two bytes. Positions are in bytes and are rounded down to a whole unit.
class TextVariable {
public:
    TextVariable(MutableBytes bytes, size_t unit_size) : bytes_{bytes}, unit_size_{unit_size} {}

    [[nodiscard]] size_t size() const { return bytes_.size(); }
    [[nodiscard]] bool holds_terminated(size_t length) const { return length + unit_size_ <= size(); }

    void pad_from(size_t position) const {
        for (size_t unit = position / unit_size_; unit < units(); ++unit) store(unit, ' ');
    }

    // In the last unit, when the position lies beyond it.
    void terminate_at(size_t position) const {
        if (units() > 0) store(std::min(position / unit_size_, units() - 1), '\0');
    }

    void terminate_at_end() const {
        // With 7 bytes in units of two, this clears bytes 4 and 5, and the next line clears byte
        // 6, which belongs to no whole unit.
        terminate_at(size());
        if (!bytes_.empty()) bytes_.back() = 0;
    }

private:
    [[nodiscard]] size_t units() const { return size() / unit_size_; }

    // The character goes into the first byte, so a two-byte unit is little-endian.
    void store(size_t unit, uint8_t character) const {
        ByteWriter{bytes_.subspan(unit * unit_size_, unit_size_)}.u8(character).zeros(unit_size_ - 1);
    }

    MutableBytes bytes_;
    size_t unit_size_;
};

// Each of these returns whether the value is complete.

bool pad_fixed(const TextVariable& variable, a_string_extent extent) {
    // In one-byte units, a value of 3 bytes in a variable of 5 gets two blanks; one longer than
    // the variable gets none.
    variable.pad_from(extent.full);
    return extent.full <= variable.size();
}

bool terminate(const TextVariable& variable, a_string_extent extent) {
    const bool complete = variable.holds_terminated(extent.full);
    if (complete) {
        variable.terminate_at(extent.full);
    } else {
        variable.terminate_at_end();
    }
    return complete;
}

bool pad_and_terminate(const TextVariable& variable, a_string_extent extent) {
    if (variable.size() == largest_size && padding_option == string_padding::except_largest_size) {
        variable.terminate_at(extent.received);
    } else {
        // The blanks run to the end and the terminator then replaces the last one: 3 bytes
        // received in a variable of 6 are followed by two blanks and a zero. The other order would
        // overwrite the terminator.
        variable.pad_from(extent.received);
        variable.terminate_at(variable.size());
    }
    return variable.holds_terminated(extent.full);
}

bool finish_text(wire_type type, const TextVariable& variable, a_string_extent extent) {
    switch (type) {
        case wire_type::fixed_char:
        case wire_type::fixed_nchar: return pad_fixed(variable, extent);
        case wire_type::string:
        case wire_type::nstring: return extent.pad ? pad_and_terminate(variable, extent) : terminate(variable, extent);
        case wire_type::date_time: return terminate(variable, extent);
        default: return extent.full <= variable.size();
    }
}

}  // namespace

bool i_cs_FixString(uint16_t char_width, const a_value_type& type, const a_bind_row& variable,
                    const a_string_extent& extent) {
    if (!is_string_like(type.type)) return false;
    const bool wide =
        char_width == utf16_width && (type.type == wire_type::fixed_nchar || type.type == wire_type::nstring);
    // Without data the view is empty, so nothing is written, and a value that has bytes counts as
    // truncated.
    const TextVariable text{{variable.data, variable.data != nullptr ? type.length : 0}, wide ? utf16_width : 1U};

    const bool complete = finish_text(type.type, text, extent);
    // A complete value reports the bytes that arrived, without added blanks; one cut from 10 bytes
    // to 4 reports 10.
    if (variable.length != nullptr) {
        // A negative cell would read as an indicator.
        *variable.length =
            static_cast<int32_t>(std::min<uint32_t>(complete ? extent.received : extent.full, INT32_MAX));
    }
    return !complete;
}

void set_string_padding_option(string_padding option) {
    padding_option = option;
}

string_padding get_string_padding_option() {
    return padding_option;
}

}  // namespace qv
