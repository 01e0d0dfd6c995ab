/*
 * Turns bound host variables into request items: their values, and descriptors of their types.
 * i_cs_SendValues and i_cs_SendDescriptors walk a bind list in order and close with an end item,
 * which a null list gets as well. Terminators stay behind, and a numeric value has its precision
 * and scale put in front. A value that cannot travel makes the writer fail, which stops the walk
 * over the values.
 */
#include "request/value_writer.h"

#include <algorithm>

#include "request/failure.h"

namespace qv {
namespace {

// Descriptors from the client carry no attributes.
constexpr uint16_t no_attributes = 0;

// The bytes at the end of a host variable that do not travel.
uint32_t terminator_size(wire_type type, uint16_t char_width) {
    if (type == wire_type::nstring) return char_width;
    return type == wire_type::string || type == wire_type::date_time ? 1 : 0;
}

uint32_t described_length(const a_value_type& type, uint16_t char_width) {
    // A string variable of 21 bytes is described as 20; the test for 0 keeps the subtraction from
    // wrapping.
    if (type.type == wire_type::string && type.length > 0) return type.length - 1;
    if (type.type == wire_type::nstring && type.length > char_width) return type.length - char_width;
    return type.length;
}

void put_data(ItemWriter& out, item_tag tag, const a_bind_item& item) {
    const uint8_t* const data = item.first_row.data;
    const type_class kind = i_cs_TypeClass(item.type);
    // Tested before the fixed class, to which this type also belongs: its 14 bytes sent in one run
    // would include the gap and lose the end of the tail.
    if (item.type == wire_type::timestamp_record) {
        const Bytes record{data, timestamp_record_size};
        out.joined(tag, record.first(timestamp_head_size), record.last(timestamp_tail_size));
    } else if (kind == type_class::fixed) {
        out.bytes(tag, {data, fixed_wire_size(item.type)});
    } else if (kind == type_class::numeric) {
        const uint8_t prefix[numeric_prefix_size] = {static_cast<uint8_t>(item.precision),
                                                     static_cast<uint8_t>(item.scale)};
        out.joined(tag, prefix, {data, item.length});
    } else {
        // The minimum keeps the subtraction below from wrapping: a string item of length 0 sends
        // no bytes, one of length 4 sends 3.
        const uint32_t terminator = std::min(item.length, terminator_size(item.type, out.connection().char_width));
        out.bytes(tag, {data, item.length - terminator});
    }
}

void i_cs_PutItemDescriptor(ItemWriter& out, const a_bind_item& item) {
    i_cs_PutDescriptor(out, item.first_row.data != nullptr ? a_value_type{item} : a_value_type{});
}

}  // namespace

void i_cs_PutValue(ItemWriter& out, const a_bind_item& item) {
    const a_bind_row& variable = item.first_row;
    const std::optional<item_tag> tag = i_cs_ValueTag(item.type, item.subtype);
    // The indicator is tested first, so a negative one makes the value null even without a data
    // pointer.
    if (variable.indicator != nullptr && *variable.indicator < 0) {
        out.put(item_tag::null_value);
    } else if (variable.data == nullptr) {
        out.put(item_tag::no_data);
    } else if (tag && item.type != wire_type::row_value) {
        put_data(out, *tag, item);
    } else {
        out.fail(i_cs_ProtocolErrorP(out.connection()));
    }
}

void i_cs_SendValues(ItemWriter& out, const a_bind_list* list, uint32_t values_per_row, uint16_t rows) {
    // With 3 values per row, 2 rows and a list of 5, five values go out, with one end_of_row after
    // the third. Zero values per row give a count of 0, so the remainder below never divides by
    // zero.
    const size_t count = list != nullptr ? std::min<size_t>(list->count(), size_t{values_per_row} * rows) : 0;
    for (size_t sent = 0; sent < count && out.ok();) {
        i_cs_PutValue(out, list->items()[sent]);
        if (++sent % values_per_row == 0) out.put(item_tag::end_of_row);
    }
    out.put(item_tag::end);
}

void i_cs_PutDescriptor(ItemWriter& out, const a_value_type& type) {
    const item_tag tag = descriptor_tag(type.type, type.subtype);
    // A date_time with an unknown subtype has a class but no descriptor, so the tag is tested
    // first and then goes out alone.
    switch (tag == item_tag::no_type ? type_class::none : i_cs_TypeClass(type.type)) {
        case type_class::fixed: out.put(tag, no_attributes); break;
        case type_class::length:
            out.put(tag, described_length(type, out.connection().char_width), no_attributes);
            break;
        case type_class::numeric:
            out.put(tag, no_attributes, static_cast<uint8_t>(type.precision), static_cast<uint8_t>(type.scale));
            break;
        case type_class::none: out.put(tag); break;
    }
}

void i_cs_SendDescriptors(ItemWriter& out, const a_bind_list* list) {
    if (list != nullptr) {
        for (const a_bind_item& item : *list) i_cs_PutItemDescriptor(out, item);
    }
    out.put(item_tag::end);
}

}  // namespace qv
