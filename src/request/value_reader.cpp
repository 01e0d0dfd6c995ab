/*
 * Takes one value out of a reply and puts it into a host variable. i_cs_ReadValueHeader comes
 * first: it settles the tag and both lengths and checks them against the destination, and the
 * copying relies on those checks for its sizes. The bytes then come from the item itself or, for a
 * long value, from the presentation stream, where the value must be ended even if it is not
 * wanted. Last, note_stored clears the indicator and has i_cs_FixString finish string-like values,
 * with a warning for a cut one.
 */
#include "request/value_reader.h"

#include <algorithm>
#include <cstring>

#include "request/long_value.h"
#include "request/reply.h"

namespace qv {
namespace {

bool fits(uint32_t length, const a_value_type& destination) {
    switch (i_cs_TypeClass(destination.type)) {
        case type_class::fixed: return length == fixed_wire_size(destination.type);
        case type_class::numeric:
            // The first test keeps the subtraction from wrapping. For a destination of 5 digit
            // bytes, lengths from 2 to 7 pass.
            return length >= numeric_prefix_size && length - numeric_prefix_size <= destination.length;
        default: return length <= destination.length;
    }
}

// Hands `take` the places for the value's bytes, in the order in which they arrive.
template <class Take>
void store_pieces(const a_value_item& value, uint8_t* destination, Take take) {
    const MutableBytes place{destination, value.stored_size()};
    const wire_type type = value.destination.type;
    // The head goes to bytes 0 to 9 and the tail to bytes 12 to 15; bytes 10 and 11 keep what they
    // held.
    if (type == wire_type::timestamp_record) {
        take(place.first(timestamp_head_size));
        take(place.last(timestamp_tail_size));
        return;
    }
    if (i_cs_TypeClass(type) == type_class::numeric) {
        // The precision and scale bytes have no place in the variable, but must be taken off first
        // so that the next piece starts at the digits.
        uint8_t prefix[numeric_prefix_size];
        take(prefix);
    }
    take(place);
}

// The value lies in its item, whose length the header has checked.
void copy_inline_value(const a_value_item& value, uint8_t* destination) {
    const wire_type type = value.destination.type;
    if (type != wire_type::timestamp_record && i_cs_TypeClass(type) != type_class::numeric) {
        // Numbers and texts travel as they are stored, in one piece.
        const Bytes bytes = ByteReader{value.item.data}.bytes(value.stored_size());
        // A copy of a size known here needs no call.
        switch (bytes.size()) {
            case 0: break;
            case sizeof(uint32_t): std::memcpy(destination, bytes.data(), sizeof(uint32_t)); break;
            case sizeof(uint64_t): std::memcpy(destination, bytes.data(), sizeof(uint64_t)); break;
            default: std::memcpy(destination, bytes.data(), bytes.size()); break;
        }
        return;
    }
    ByteReader in{value.item.data};
    // Not a range copy, which the compiler makes a loop of single bytes.
    store_pieces(value, destination, [&](MutableBytes piece) {
        const Bytes bytes = in.bytes(piece.size());
        if (!bytes.empty()) std::memcpy(piece.data(), bytes.data(), bytes.size());
    });
}

worker_result note_stored(const c_client_connection& connection, a_request_status& status, const a_value_type& type,
                          const a_bind_row& variable, const a_string_extent& extent) {
    if (variable.indicator != nullptr) *variable.indicator = 0;
    // Most values are numbers, for which there is nothing to fix.
    if (!is_string_like(type.type)) return worker_result::ok;
    const bool truncated = i_cs_FixString(connection.char_width, type, variable, extent);
    return truncated ? record_warning(status, sqlcode::truncated) : worker_result::ok;
}

}  // namespace

worker_result i_cs_ReadValueHeader(c_client_connection& connection, a_request_status& status, a_value_item& value) {
    std::optional<uint32_t> full_length;
    if (value.item.tag == item_tag::full_length) {
        // A value cut from 300 bytes to 100 arrives as an item with the number 300, then the
        // value's own item of length 100, which replaces the first in value.item.
        worker_result result = i_cs_ItemNumber(connection, value.item, item_tag::full_length, full_length.emplace());
        if (result == worker_result::ok) result = i_cs_ReceiveItem(connection, status, value.item);
        if (result != worker_result::ok) return result;
        // Other types cannot be truncated, so their full length falls back to the length on the
        // wire.
        if (!is_string_like(value.destination.type)) full_length.reset();
    }
    // These have no bytes, so both lengths stay as they were and no long value is begun.
    if (value.is_null() || value.is_missing()) return worker_result::ok;
    if (!i_cs_TagCompatible(value.item.tag, value.destination)) return i_cs_ProtocolErrorP(connection);

    if (value.item.is_inline()) {
        value.length = value.item.length;
    } else if (!value.item.is_long()) {
        return i_cs_ProtocolErrorP(connection);
    } else if (const pres_result begun = SQLPresReceiveBegin(connection.stream(), value.length);
               begun != pres_result::ok) {
        return i_cs_HandleSQLPresError(connection, status, begun);
    }
    value.full_length = full_length.value_or(value.length);
    // stored_size subtracts the numeric prefix without a test of its own, so a value that fails
    // here must not go on to be copied.
    return fits(value.length, value.destination) ? worker_result::ok : i_cs_ProtocolErrorP(connection);
}

worker_result i_cs_GetValue(c_client_connection& connection, a_request_status& status, const a_value_item& value,
                            uint8_t* destination) {
    if (value.item.is_long()) {
        store_pieces(value, destination, [&](MutableBytes piece) { SQLPresReceiveData(connection.stream(), piece); });
        return i_cs_FinishValue(connection, status, value);
    }
    copy_inline_value(value, destination);
    return worker_result::ok;
}

worker_result i_cs_FinishValue(c_client_connection& connection, a_request_status& status, const a_value_item& value) {
    // An inline value came whole with its item, so nothing is left to skip.
    if (!value.item.is_long()) return worker_result::ok;
    return i_cs_CheckSQLPres(connection, status, SQLPresReceiveEnd(connection.stream()));
}

worker_result deliver_value(c_client_connection& connection, a_request_status& status, const a_value_item& value,
                            const a_bind_row& variable) {
    if (value.is_null()) return deliver_null(status, variable);
    if (value.is_missing()) return deliver_no_data(status, variable);

    // A long value still has to be ended in the stream when there is no variable for it; an inline
    // one can simply be left.
    if (value.item.is_long()) {
        const worker_result result = variable.data != nullptr ? i_cs_GetValue(connection, status, value, variable.data)
                                                              : i_cs_FinishValue(connection, status, value);
        if (result != worker_result::ok) return result;
    } else if (variable.data != nullptr) {
        copy_inline_value(value, variable.data);
    }
    return note_stored(connection, status, value.destination, variable, value.extent());
}

worker_result deliver_null(a_request_status& status, const a_bind_row& variable) {
    // Without an indicator a null could not be told from data, so that is an error. The data and
    // the length cell stay untouched in both cases.
    if (variable.indicator == nullptr) return record_error(status, sqlcode::no_indicator);
    *variable.indicator = indicator_null;
    return worker_result::ok;
}

worker_result deliver_no_data(a_request_status& status, const a_bind_row& variable) {
    // Unlike a null, a missing value does not require an indicator: the warning is recorded either
    // way.
    if (variable.indicator != nullptr) *variable.indicator = indicator_no_data;
    return record_warning(status, sqlcode::no_value);
}

worker_result deliver_stored(const c_client_connection& connection, a_request_status& status, const a_value_type& type,
                             const a_bind_row& variable, const a_string_extent& extent) {
    // The same last step as in deliver_value, so the extent must hold the lengths from the value's
    // header.
    return note_stored(connection, status, type, variable, extent);
}

}  // namespace qv
