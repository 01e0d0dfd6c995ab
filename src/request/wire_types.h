// The types in which values travel, and what the protocol says of each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "request/tags.h"
#include "utils/flags.h"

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

// What the protocol says of each type, one row each. Every fetched value asks, so the asking is inline.
namespace wire_table {

struct wire_type_row {
    wire_type type;
    type_class kind;
    item_tag value;
    item_tag descriptor;
    uint8_t fixed_size = 0;
    date_time_subtype subtype = date_time_subtype::none;
};

// Where two types share a descriptor, the first is the one that a server means by it.
inline constexpr wire_type_row wire_types[] = {
    {wire_type::fixed_char, type_class::length, item_tag::char_value, item_tag{'N'}},
    {wire_type::string, type_class::length, item_tag::char_value, item_tag{'N'}},
    {wire_type::varchar, type_class::length, item_tag{125}, item_tag{'_'}},
    {wire_type::long_varchar, type_class::length, item_tag{114}, item_tag{'T'}},
    {wire_type::fixed_nchar, type_class::length, item_tag::nchar_value, item_tag{'a'}},
    {wire_type::nstring, type_class::length, item_tag::nchar_value, item_tag{'a'}},
    {wire_type::nvarchar, type_class::length, item_tag{130}, item_tag{'b'}},
    {wire_type::long_nchar, type_class::length, item_tag{131}, item_tag{'c'}},
    {wire_type::binary, type_class::length, item_tag{105}, item_tag{'L'}},
    {wire_type::long_binary, type_class::length, item_tag{113}, item_tag{'S'}},
    {wire_type::date_time, type_class::length, item_tag{109}, item_tag{'O'}, 0, date_time_subtype::date},
    {wire_type::date_time, type_class::length, item_tag{118}, item_tag{'X'}, 0, date_time_subtype::time},
    {wire_type::date_time, type_class::length, item_tag{119}, item_tag{'Y'}, 0, date_time_subtype::timestamp},
    {wire_type::numeric, type_class::numeric, item_tag::numeric_value, item_tag{'U'}},
    {wire_type::decimal, type_class::numeric, item_tag{110}, item_tag{'P'}},
    {wire_type::bit, type_class::fixed, item_tag{106}, item_tag{'M'}, 1},
    {wire_type::tinyint, type_class::fixed, item_tag{121}, item_tag{'['}, 1},
    {wire_type::smallint, type_class::fixed, item_tag{117}, item_tag{'W'}, 2},
    {wire_type::unsigned_smallint, type_class::fixed, item_tag{124}, item_tag{'^'}, 2},
    {wire_type::integer, type_class::fixed, item_tag{112}, item_tag{'R'}, 4},
    {wire_type::unsigned_int, type_class::fixed, item_tag{122}, item_tag{'\\'}, 4},
    {wire_type::bigint, type_class::fixed, item_tag{104}, item_tag{'K'}, 8},
    {wire_type::unsigned_bigint, type_class::fixed, item_tag{123}, item_tag{']'}, 8},
    {wire_type::real, type_class::fixed, item_tag{116}, item_tag{'V'}, 4},
    {wire_type::single_float, type_class::fixed, item_tag{116}, item_tag{'V'}, 4},
    {wire_type::double_float, type_class::fixed, item_tag{111}, item_tag{'Q'}, 8},
    {wire_type::timestamp_record, type_class::fixed, item_tag{120}, item_tag{'Z'}, 14},
    {wire_type::row_value, type_class::fixed, item_tag{127}, item_tag{'`'}, 4},
    {wire_type::variable, type_class::none, item_tag{126}, item_tag::no_type},
};

inline constexpr wire_type lowest_type = wire_type::long_nchar;
inline constexpr wire_type highest_type = wire_type::varchar;

constexpr size_t place_of(wire_type type) {
    return static_cast<size_t>(to_underlying(type) - to_underlying(lowest_type));
}

// Every fetched value looks its type up, so this is not left to a search.
inline constexpr auto row_by_type = [] {
    std::array<const wire_type_row*, place_of(highest_type) + 1> index{};
    for (const wire_type_row& row : wire_types) index[place_of(row.type)] = &row;
    return index;
}();

// For the date and time type, the row of any of its subtypes.
[[nodiscard]] constexpr const wire_type_row* row_of(wire_type type) {
    return type >= lowest_type && type <= highest_type ? row_by_type[place_of(type)] : nullptr;
}

// The row of one kind of date and time; null for none.
[[nodiscard]] const wire_type_row* date_time_row(date_time_subtype subtype);

}  // namespace wire_table

[[nodiscard]] inline type_class i_cs_TypeClass(wire_type type) {
    const wire_table::wire_type_row* row = wire_table::row_of(type);
    return row != nullptr ? row->kind : type_class::none;
}

// The types whose values have a length of their own and can be truncated.
[[nodiscard]] inline bool is_string_like(wire_type type) {
    return i_cs_TypeClass(type) == type_class::length;
}

// The string-like types that have no bound on their length.
[[nodiscard]] constexpr bool is_long_type(wire_type type) {
    return type == wire_type::long_nchar || type == wire_type::long_binary || type == wire_type::long_varchar;
}

// The bytes that a value takes on the wire; 0 for the types that are not of the fixed class.
[[nodiscard]] inline uint32_t fixed_wire_size(wire_type type) {
    const wire_table::wire_type_row* row = wire_table::row_of(type);
    return row != nullptr ? row->fixed_size : 0;
}

// Nothing for a type that has no values.
[[nodiscard]] inline std::optional<item_tag> i_cs_ValueTag(wire_type type, date_time_subtype subtype) {
    const wire_table::wire_type_row* row =
        type != wire_type::date_time ? wire_table::row_of(type) : wire_table::date_time_row(subtype);
    return row != nullptr ? std::optional{row->value} : std::nullopt;
}

// Whether a value item with this tag may be stored in a variable of that type.
[[nodiscard]] inline bool i_cs_TagCompatible(item_tag tag, const a_value_type& destination) {
    const std::optional<item_tag> expected = i_cs_ValueTag(destination.type, destination.subtype);
    return tag == expected || (tag == item_tag::numeric_value && destination.type == wire_type::decimal) ||
           (tag == item_tag::padded_char_value && expected == item_tag::char_value) ||
           (tag == item_tag::padded_nchar_value && expected == item_tag::nchar_value);
}

// item_tag::no_type for a type that has no descriptor.
[[nodiscard]] item_tag descriptor_tag(wire_type type, date_time_subtype subtype);

// The type and subtype that a descriptor from the server announces; nothing for a tag that it may not send.
[[nodiscard]] std::optional<a_value_type> described_type(item_tag descriptor);

}  // namespace qv
