#include "request/cursor/row_in_place.h"

#include <cstring>

#include "request/cursor/column_slots.h"
#include "request/presentation.h"
#include "request/row_reader.h"
#include "request/string_fixing.h"

namespace qv {
namespace {

// The next item, as SQLPresReceive would hand it over; false where the receive would fail.
bool next_item(ByteReader& in, a_item& item) {
    const uint8_t length_byte = in.u8();
    const Bytes body = in.bytes(item_data_size(length_byte));
    if (!in.ok() || length_byte == 0) return false;
    item.tag = item_tag{body.front()};
    item.length = length_byte - 1;
    item.data = body.subspan(1);
    return true;
}

// Whether a zero-terminated text of this length is whole in its variable, which is then done as the string fix-up would
// do it.
bool finish_string(const a_value_type& binding, const a_bind_row& variable, uint32_t length) {
    if (length >= binding.length) return false;
    variable.data[length] = 0;
    if (variable.length != nullptr) *variable.length = static_cast<int32_t>(length);
    return true;
}

// A number's bytes, whose count the caller has checked against its type. A copy of a size known here needs no call.
void store_number(uint8_t* destination, const uint8_t* bytes, uint8_t size) {
    switch (size) {
        case sizeof(uint8_t): *destination = *bytes; break;
        case sizeof(uint16_t): std::memcpy(destination, bytes, sizeof(uint16_t)); break;
        case sizeof(uint32_t): std::memcpy(destination, bytes, sizeof(uint32_t)); break;
        case sizeof(uint64_t): std::memcpy(destination, bytes, sizeof(uint64_t)); break;
        default: std::memcpy(destination, bytes, size); break;
    }
}

// Takes one value as the header check and deliver_value would, or returns false for a value that they would treat in
// any other way: null or missing, cut or padded, long, truncated in its variable, or not fit for the binding. The
// variable is null for a slot that has none.
bool take_value(const c_client_connection& connection, const a_value_type& binding, const a_item& item,
                const a_bind_row* variable) {
    // One look at the type's row serves for its class, its tag and its size.
    const wire_table::wire_type_row* type = wire_table::row_of(binding.type);
    if (type == nullptr || !item.is_inline()) return false;
    const uint32_t length = item.length;
    if (type->kind == type_class::fixed) {
        // The timestamp record and the row value have layouts of their own.
        if (binding.type == wire_type::timestamp_record || binding.type == wire_type::row_value) return false;
        if (item.tag != type->value || length != type->fixed_size) return false;
        if (variable == nullptr) return true;
        store_number(variable->data, item.data.data(), type->fixed_size);
        if (variable->indicator != nullptr) *variable->indicator = 0;
        return true;
    }
    if (type->kind != type_class::length || length > binding.length) return false;
    // The kinds of date and time share a type, and differ in their tags.
    const bool tag_expected = binding.type == wire_type::date_time
                                  ? item.tag == i_cs_ValueTag(binding.type, binding.subtype)
                                  : item.tag == type->value;
    if (!tag_expected) return false;
    if (variable == nullptr) return true;
    // Plain strings are checked before anything is stored; other texts may be stored and then handed back.
    if (binding.type == wire_type::string && length >= binding.length) return false;
    if (length != 0) std::memcpy(variable->data, item.data.data(), length);
    if (variable->indicator != nullptr) *variable->indicator = 0;
    if (binding.type == wire_type::string) return finish_string(binding, *variable, length);
    return !i_cs_FixString(connection.char_width, binding, *variable, {.full = length, .received = length});
}

}  // namespace

bool take_row_in_place(c_client_connection& connection, const a_cursor_state& cursor, uint16_t array_row,
                       a_reply_row& row) {
    if (!connection.rows_in_place) return false;
    const Bytes unread = SQLPresUnreadInPlace(connection.stream());
    if (unread.empty()) return false;

    ByteReader in{unread};
    a_item item;
    uint16_t taken = 0;
    for (const a_column_slot& slot : cursor.slots) {
        if (!slot.travels()) continue;
        const a_bind_row* variable = nullptr;
        if (slot.item != nullptr && slot.item->row(array_row).data != nullptr) variable = &slot.item->row(array_row);
        if (!next_item(in, item) || !take_value(connection, slot.binding, item, variable)) return false;
        ++taken;
    }
    if (!next_item(in, item) || item.tag != item_tag::end_of_row || row_has_status(item)) return false;

    SQLPresConsumeInPlace(connection.stream(), unread.size() - in.remaining());
    row = {.present = true, .complete = taken == cursor.cached_column_count};
    return true;
}

}  // namespace qv
