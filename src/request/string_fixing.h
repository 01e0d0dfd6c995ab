// Terminating and padding a received string in its host variable, and finding out whether it was cut.
#pragma once

#include <cstdint>

#include "request/bind_list.h"

namespace qv {

struct a_string_extent {
    // The value's length before the server cut it, and the bytes that arrived.
    uint32_t full = 0;
    uint32_t received = 0;
    // The value is of a fixed-length column, so a zero-terminated variable is filled with blanks as well.
    bool pad = false;
};

// Returns whether the value was truncated; the length cell then gets its full length. Writes nothing outside the
// variable, and nothing at all for a type that is not string-like.
bool i_cs_FixString(uint16_t char_width, const a_value_type& type, const a_bind_row& variable,
                    const a_string_extent& extent);

// Process-wide; set at every connect. Embedded SQL declares a string of unknown length with the largest size, and
// wants no padding in it.
enum class string_padding : bool { always, except_largest_size };
void set_string_padding_option(string_padding option);
[[nodiscard]] string_padding get_string_padding_option();

}  // namespace qv
