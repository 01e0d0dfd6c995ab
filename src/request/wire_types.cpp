#include "request/wire_types.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "utils/flags.h"

namespace qv {
namespace {

struct wire_type_row {
    wire_type type;
    type_class kind;
    item_tag value;
    item_tag descriptor;
    uint8_t fixed_size = 0;
    date_time_subtype subtype = date_time_subtype::none;
};

// Where two types share a descriptor, the first is the one that a server means by it.
constexpr wire_type_row wire_types[] = {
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

constexpr wire_type lowest_type = wire_type::long_nchar;
constexpr wire_type highest_type = wire_type::varchar;

constexpr size_t place_of(wire_type type) {
    return static_cast<size_t>(to_underlying(type) - to_underlying(lowest_type));
}

// Every fetched value looks its type up, so this is not left to a search.
constexpr auto row_by_type = [] {
    std::array<const wire_type_row*, place_of(highest_type) + 1> index{};
    for (const wire_type_row& row : wire_types) index[place_of(row.type)] = &row;
    return index;
}();

template <class Predicate>
const wire_type_row* find_first(Predicate matches) {
    const auto* row = std::ranges::find_if(wire_types, matches);
    return row != std::end(wire_types) ? row : nullptr;
}

// For the date and time type, the row of any of its subtypes.
const wire_type_row* row_of(wire_type type) {
    return type >= lowest_type && type <= highest_type ? row_by_type[place_of(type)] : nullptr;
}

const wire_type_row* row_of(wire_type type, date_time_subtype subtype) {
    if (type != wire_type::date_time) return row_of(type);
    return find_first([=](const wire_type_row& row) { return row.type == type && row.subtype == subtype; });
}

}  // namespace

type_class i_cs_TypeClass(wire_type type) {
    const wire_type_row* row = row_of(type);
    return row != nullptr ? row->kind : type_class::none;
}

bool is_string_like(wire_type type) {
    return i_cs_TypeClass(type) == type_class::length;
}

uint32_t fixed_wire_size(wire_type type) {
    const wire_type_row* row = row_of(type);
    return row != nullptr ? row->fixed_size : 0;
}

std::optional<item_tag> i_cs_ValueTag(wire_type type, date_time_subtype subtype) {
    const wire_type_row* row = row_of(type, subtype);
    return row != nullptr ? std::optional{row->value} : std::nullopt;
}

bool i_cs_TagCompatible(item_tag tag, const a_value_type& destination) {
    const std::optional<item_tag> expected = i_cs_ValueTag(destination.type, destination.subtype);
    return tag == expected || (tag == item_tag::numeric_value && destination.type == wire_type::decimal) ||
           (tag == item_tag::padded_char_value && expected == item_tag::char_value) ||
           (tag == item_tag::padded_nchar_value && expected == item_tag::nchar_value);
}

item_tag descriptor_tag(wire_type type, date_time_subtype subtype) {
    const wire_type_row* row = row_of(type, subtype);
    return row != nullptr ? row->descriptor : item_tag::no_type;
}

std::optional<a_value_type> described_type(item_tag descriptor) {
    if (descriptor == item_tag::no_type) return a_value_type{};
    const wire_type_row* found = find_first([=](const wire_type_row& row) { return row.descriptor == descriptor; });
    if (found == nullptr || found->type == wire_type::row_value) return std::nullopt;
    return a_value_type{.type = found->type, .subtype = found->subtype};
}

}  // namespace qv
