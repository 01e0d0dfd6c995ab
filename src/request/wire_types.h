// The types in which values travel, and what the protocol says of each.
#pragma once

#include <cstdint>
#include <optional>

#include "request/tags.h"

namespace qv {

enum class wire_type : int16_t {
    // Stands for the host types that cannot travel.
    unsupported = -99,
    long_nchar = -31,
    nvarchar = -30,
    fixed_nchar = -29,
    // Zero-terminated in the host variable.
    nstring = -28,
    // An extra value of a fetched row, which is no column and is never sent.
    row_value = -27,
    variable = -26,
    unsigned_bigint = -25,
    unsigned_int = -24,
    unsigned_smallint = -23,
    timestamp_record = -22,
    // Zero-terminated in the host variable.
    string = -21,
    bit = -7,
    tinyint = -6,
    bigint = -5,
    long_binary = -4,
    binary = -2,
    long_varchar = -1,
    none = 0,
    fixed_char = 1,
    numeric = 2,
    decimal = 3,
    integer = 4,
    smallint = 5,
    single_float = 6,
    real = 7,
    double_float = 8,
    // A zero-terminated text; the subtype says of what.
    date_time = 9,
    varchar = 12,
};

enum class date_time_subtype : uint16_t { none = 0, date = 1, time = 2, timestamp = 3 };

// Decides what the type's descriptor holds.
enum class type_class : uint8_t { fixed = 0, length = 1, numeric = 2, none = 3 };

// A timestamp record in a host variable has padding between its head and its tail, which does not travel.
inline constexpr uint32_t timestamp_record_size = 16;
inline constexpr uint32_t timestamp_head_size = 10;
inline constexpr uint32_t timestamp_tail_size = 4;

// A precision byte and a scale byte precede the digits of a numeric value on the wire.
inline constexpr uint32_t numeric_prefix_size = 2;

// All that a descriptor says of a host variable or a column.
struct a_value_type {
    wire_type type = wire_type::none;
    date_time_subtype subtype = date_time_subtype::none;
    int16_t precision = 0;
    int16_t scale = 0;
    // In bytes, with the terminator where the type has one. Not used for the types of fixed size.
    uint32_t length = 0;

    bool operator==(const a_value_type&) const = default;
};

[[nodiscard]] type_class i_cs_TypeClass(wire_type type);

// The types whose values have a length of their own and can be truncated.
[[nodiscard]] bool is_string_like(wire_type type);

// The string-like types that have no bound on their length.
[[nodiscard]] constexpr bool is_long_type(wire_type type) {
    return type == wire_type::long_nchar || type == wire_type::long_binary || type == wire_type::long_varchar;
}

// The bytes that a value takes on the wire; 0 for the types that are not of the fixed class.
[[nodiscard]] uint32_t fixed_wire_size(wire_type type);

// Nothing for a type that has no values.
[[nodiscard]] std::optional<item_tag> i_cs_ValueTag(wire_type type, date_time_subtype subtype);

// Whether a value item with this tag may be stored in a variable of that type.
[[nodiscard]] bool i_cs_TagCompatible(item_tag tag, const a_value_type& destination);

// item_tag::no_type for a type that has no descriptor.
[[nodiscard]] item_tag descriptor_tag(wire_type type, date_time_subtype subtype);

// The type and subtype that a descriptor from the server announces; nothing for a tag that it may not send.
[[nodiscard]] std::optional<a_value_type> described_type(item_tag descriptor);

}  // namespace qv
