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

void store_bytes(uint8_t* destination, Bytes bytes) {
    // A copy of a size known here needs no call.
    switch (bytes.size()) {
        case 0: break;
        case sizeof(uint8_t): *destination = bytes.front(); break;
        case sizeof(uint16_t): std::memcpy(destination, bytes.data(), sizeof(uint16_t)); break;
        case sizeof(uint32_t): std::memcpy(destination, bytes.data(), sizeof(uint32_t)); break;
        case sizeof(uint64_t): std::memcpy(destination, bytes.data(), sizeof(uint64_t)); break;
        default: std::memcpy(destination, bytes.data(), bytes.size()); break;
    }
}

// Whether a zero-terminated text of this length is whole in its variable, which is then done as the string fix-up would
// do it.
bool finish_string(const a_value_type& binding, const a_bind_row& variable, uint32_t length) {
    if (length >= binding.length) return false;
    variable.data[length] = 0;
    if (variable.length != nullptr) *variable.length = static_cast<int32_t>(length);
    return true;
}

// Takes one value as the header check and deliver_value would, or returns false for a value that they would treat in
// any other way: null or missing, cut or padded, long, truncated in its variable, or not fit for the binding. The
// variable is null for a slot that has none.
bool take_value(const c_client_connection& connection, const a_value_type& binding, const a_item& item,
                const a_bind_row* variable) {
    if (!item.is_inline() || item.tag != i_cs_ValueTag(binding.type, binding.subtype)) return false;
    const uint32_t length = item.length;
    switch (i_cs_TypeClass(binding.type)) {
        case type_class::fixed:
            // Records of their own layout.
            if (binding.type == wire_type::timestamp_record || binding.type == wire_type::row_value) return false;
            if (length != fixed_wire_size(binding.type)) return false;
            if (variable == nullptr) return true;
            store_bytes(variable->data, item.data);
            if (variable->indicator != nullptr) *variable->indicator = 0;
            return true;
        case type_class::length:
            if (length > binding.length) return false;
            if (variable == nullptr) return true;
            // Plain strings are checked before anything is stored; other texts may be stored and then handed back.
            if (binding.type == wire_type::string && length >= binding.length) return false;
            store_bytes(variable->data, item.data);
            if (variable->indicator != nullptr) *variable->indicator = 0;
            if (binding.type == wire_type::string) return finish_string(binding, *variable, length);
            return !i_cs_FixString(connection.char_width, binding, *variable, {.full = length, .received = length});
        default: return false;
    }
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
