/*
 * Looks up rows of the type table by what row_by_type cannot index: a date and time subtype or a
 * descriptor tag.
 */
#include "request/wire_types.h"

#include <algorithm>

namespace qv {
namespace {

using wire_table::wire_type_row;
using wire_table::wire_types;

template <class Predicate>
const wire_type_row* find_first(Predicate matches) {
    const auto* row = std::ranges::find_if(wire_types, matches);
    return row != std::end(wire_types) ? row : nullptr;
}

const wire_type_row* row_of(wire_type type, date_time_subtype subtype) {
    // row_by_type keeps a single row for date_time, the last in the table, so telling the subtypes
    // apart takes a search.
    return type != wire_type::date_time ? wire_table::row_of(type) : wire_table::date_time_row(subtype);
}

}  // namespace

const wire_type_row* wire_table::date_time_row(date_time_subtype subtype) {
    return find_first(
        [=](const wire_type_row& row) { return row.type == wire_type::date_time && row.subtype == subtype; });
}

item_tag descriptor_tag(wire_type type, date_time_subtype subtype) {
    const wire_type_row* row = row_of(type, subtype);
    return row != nullptr ? row->descriptor : item_tag::no_type;
}

std::optional<a_value_type> described_type(item_tag descriptor) {
    // Caught before the search, which would otherwise find the row of wire_type::variable, as that
    // carries the same tag.
    if (descriptor == item_tag::no_type) return a_value_type{};
    // The first match counts: 'N' gives fixed_char and not string, 'V' gives real and not
    // single_float.
    const wire_type_row* found = find_first([=](const wire_type_row& row) { return row.descriptor == descriptor; });
    if (found == nullptr || found->type == wire_type::row_value) return std::nullopt;
    return a_value_type{.type = found->type, .subtype = found->subtype};
}

}  // namespace qv
