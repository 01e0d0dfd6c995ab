// The types of the application's variables: how each lies in memory and in which wire type it travels.
#pragma once

#include <cstdint>

#include "qvlib.h"
#include "request/wire_types.h"

namespace qv {

enum class host_form : uint8_t {
    // QV_TYPE_NONE, which may stand for a value that is absent.
    untyped,
    // Numbers and records.
    fixed_size,
    terminated_text,
    padded_text,
    // A 16-bit length, then the bytes.
    counted,
    // An a_long_value_header, then the bytes.
    long_value,
    decimal,
    // Zero-terminated, but only ever sent.
    variable,
    // Has a size, but cannot travel. Also the form of every unknown code.
    local_only,
};

// What stands before the bytes of a counted value.
using count_prefix = uint16_t;

struct a_long_value_header {
    uint32_t capacity;
    uint32_t stored_length;
    uint32_t full_length;
};
static_assert(sizeof(a_long_value_header) == 12);

// The most that sqllen and an indicator can say.
inline constexpr int32_t max_variable_length = 32767;

// A size that follows from a variable's sqllen.
struct a_size_rule {
    enum class basis : uint8_t { nothing, length, precision, packed_precision };

    basis base;
    uint8_t added;
};

struct a_host_type {
    // The NCHAR types need protocol 2.10, and lengths that are multiples of the connection's character width.
    [[nodiscard]] bool national() const;

    int16_t code;
    host_form form;
    wire_type wire;
    a_size_rule storage;
    a_size_rule display;
    date_time_subtype subtype = date_time_subtype::none;
};

// Ignores the bits outside QV_TYPE_MASK. An unknown code gets a local-only row whose `code` is -1.
[[nodiscard]] const a_host_type& host_type_of(int16_t sqltype);

// The host type that a describe suggests for a column: QV_TYPE_NONE when none fits, and null for a date or time of an
// unknown kind.
[[nodiscard]] const a_host_type* host_type_for_column(const a_value_type& column);

// sqllen as a number: unsigned for the counted types, which fill_sqlda can make longer than 32767.
[[nodiscard]] int32_t declared_length(const a_sqlvar& variable);

// A decimal's sqllen holds the precision in its low byte and the scale in its high byte.
[[nodiscard]] constexpr int16_t decimal_precision(int16_t sqllen) {
    return static_cast<int16_t>(sqllen & 0xFF);
}
[[nodiscard]] constexpr int16_t decimal_scale(int16_t sqllen) {
    return static_cast<int16_t>(sqllen / 0x100);
}
[[nodiscard]] constexpr int16_t decimal_sqllen(int16_t precision, int16_t scale) {
    return static_cast<int16_t>((scale * 0x100) + precision);
}

// The bytes that the variable's data needs; not positive for some negative lengths.
[[nodiscard]] int32_t storage_size(const a_sqlvar& variable);

// The bytes that its value needs as a zero-terminated text, at most 32767.
[[nodiscard]] int32_t display_length(const a_sqlvar& variable);

}  // namespace qv
