#include "request/cursor/row_in_place.h"

#include <cstring>

#include "request/cursor/column_slots.h"
#include "request/presentation.h"
#include "request/row_reader.h"
#include "request/string_fixing.h"

namespace qv {

// The items of a packet, read as SQLPresReceive would hand them over, with no more than their bytes' checks.
class InPlaceItems {
public:
    explicit InPlaceItems(Bytes bytes) : rest_{bytes} {}

    // The next item's tag byte and data, and in `length` the length that the item claims; empty where the receive
    // would fail. The bounds are those of ByteReader, checked once.
    Bytes next(uint32_t& length) {
        if (rest_.empty()) return {};
        const uint8_t length_byte = rest_.front();
        const size_t size = item_data_size(length_byte);
        if (length_byte == 0 || size >= rest_.size()) return {};
        const Bytes item = rest_.subspan(1, size);
        rest_ = rest_.subspan(1 + size);
        length = length_byte - 1u;
        return item;
    }

    [[nodiscard]] size_t remaining() const { return rest_.size(); }

private:
    Bytes rest_;
};

namespace {

using a_column = RowsInPlace::a_column;
using form = RowsInPlace::form;

// How the header check and deliver_value would treat the column's values when they come inline with the expected tag.
// The timestamp record and the row value have layouts of their own, and the other classes need calls of their own.
a_column column_of(const a_column_slot& slot) {
    a_column column{.binding = &slot.binding, .item = slot.item};
    const a_value_type& binding = slot.binding;
    const wire_table::wire_type_row* type = wire_table::row_of(binding.type);
    if (type == nullptr) return column;
    if (type->kind == type_class::fixed) {
        if (binding.type == wire_type::timestamp_record || binding.type == wire_type::row_value) return column;
        column.how = form::number;
        column.tag = type->value;
        column.size = type->fixed_size;
    } else if (type->kind == type_class::length) {
        // The kinds of date and time share a type, and differ in their tags.
        const std::optional<item_tag> tag = binding.type == wire_type::date_time
                                                ? i_cs_ValueTag(binding.type, binding.subtype)
                                                : std::optional{type->value};
        if (!tag) return column;
        column.how = binding.type == wire_type::string ? form::string : form::text;
        column.tag = *tag;
    }
    return column;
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

// A text of another type than the plain string, which the string fix-up finishes. Apart, so that the common values'
// path needs no room on the stack.
[[gnu::noinline]] bool take_text(const c_client_connection& connection, const a_value_type& binding,
                                 const a_bind_row& variable, Bytes data) {
    if (!data.empty()) std::memcpy(variable.data, data.data(), data.size());
    if (variable.indicator != nullptr) *variable.indicator = 0;
    const auto length = static_cast<uint32_t>(data.size());
    return !i_cs_FixString(connection.char_width, binding, variable, {.full = length, .received = length});
}

// Takes one value, an item's tag byte and data, as the header check and deliver_value would, or returns
// false for a value that they would treat in any other way: null or missing, cut or padded, long, truncated in its
// variable, or not fit for the binding.
[[gnu::always_inline]] inline bool take_value(const c_client_connection& connection, const a_column& column, Bytes item,
                                              uint32_t length, uint16_t array_row) {
    if (item_tag{item.front()} != column.tag || length > max_item_data) return false;
    // An inline item holds as many bytes as it claims.
    const Bytes data = item.subspan(1);
    // A slot without a variable drops the value.
    const a_bind_row* variable = nullptr;
    if (column.item != nullptr) {
        const a_bind_row& row = column.item->row(array_row);
        if (row.data != nullptr) variable = &row;
    }

    switch (column.how) {
        case form::never: return false;
        case form::number:
            if (length != column.size) return false;
            if (variable == nullptr) return true;
            store_number(variable->data, data.data(), column.size);
            if (variable->indicator != nullptr) *variable->indicator = 0;
            return true;
        case form::string: {
            // Checked before anything is stored: the text and its terminator must fit.
            const a_value_type& binding = *column.binding;
            if (length > binding.length) return false;
            if (variable == nullptr) return true;
            if (length >= binding.length) return false;
            if (!data.empty()) std::memcpy(variable->data, data.data(), data.size());
            if (variable->indicator != nullptr) *variable->indicator = 0;
            return finish_string(binding, *variable, length);
        }
        case form::text:
            // Stored, and then handed back if the fix-up finds it cut.
            if (length > column.binding->length) return false;
            if (variable == nullptr) return true;
            return take_text(connection, *column.binding, *variable, data);
    }
    return false;
}

}  // namespace

RowsInPlace::RowsInPlace(const c_client_connection& connection, const a_cursor_state& cursor) {
    if (!connection.rows_in_place) return;
    uint16_t count = 0;
    for (const a_column_slot& slot : cursor.slots) {
        if (!slot.travels()) continue;
        if (column_of(slot).how == form::never) return;
        ++count;
    }
    // A row without a value for some column that the cache counts is broken off, which the general reader handles.
    if (count != cursor.cached_column_count) return;
    // Without memory for a wide row's columns, the general reader reads every row.
    if (count > few_columns && !many_columns_.grow(count)) return;
    a_column* const columns = count > few_columns ? many_columns_.data() : few_columns_.data();
    size_t index = 0;
    for (const a_column_slot& slot : cursor.slots) {
        if (slot.travels()) columns[index++] = column_of(slot);
    }
    columns_ = {columns, count};
}

[[gnu::always_inline]] inline bool RowsInPlace::take(const c_client_connection& connection, uint16_t array_row,
                                                     InPlaceItems& in) const {
    uint32_t length = 0;
    Bytes item;
    for (const a_column& column : columns_) {
        item = in.next(length);
        if (item.empty() || !take_value(connection, column, item, length, array_row)) return false;
    }
    // The end of the row, without a status.
    item = in.next(length);
    if (item.empty()) return false;
    const a_item end{.tag = item_tag{item.front()}, .length = static_cast<uint8_t>(length), .data = item.subspan(1)};
    return end.tag == item_tag::end_of_row && !row_has_status(end);
}

uint16_t RowsInPlace::take_rows(c_client_connection& connection, uint16_t first_array_row, uint16_t most,
                                a_reply_row& row) const {
    if (columns_.empty()) return 0;
    c_strm_sconn& stream = connection.stream();
    const Bytes unread = SQLPresUnreadInPlace(stream);
    InPlaceItems in{unread};
    uint16_t taken = 0;
    // The stream is asked before each row, as the general reader would ask it before each item, whether it has since
    // been closed or a cancel sent; the rows taken are stepped over together.
    while (taken < most && !SQLPresUnreadInPlace(stream).empty()) {
        InPlaceItems row_items = in;
        if (!take(connection, static_cast<uint16_t>(first_array_row + taken), row_items)) break;
        in = row_items;
        ++taken;
    }
    if (taken == 0) return 0;
    SQLPresConsumeInPlace(stream, unread.size() - in.remaining());
    row = {.present = true, .complete = true};
    return taken;
}

}  // namespace qv
