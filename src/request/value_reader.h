// Reading one value from a reply, and handing it to a host variable.
#pragma once

#include <cstdint>

#include "request/bind_list.h"
#include "request/client_connection.h"
#include "request/presentation.h"
#include "request/string_fixing.h"

namespace qv {

// One value while it is being read.
struct a_value_item {
    [[nodiscard]] bool is_null() const { return item.tag == item_tag::null_value; }
    [[nodiscard]] bool is_missing() const { return item.tag == item_tag::no_data; }
    [[nodiscard]] a_string_extent extent() const {
        return {.full = full_length, .received = length, .pad = item.tag == item_tag::padded_char_value};
    }

    // The bytes at the destination that i_cs_GetValue may write.
    [[nodiscard]] uint32_t stored_size() const {
        if (destination.type == wire_type::timestamp_record) return timestamp_record_size;
        if (destination.type == wire_type::variable) return 0;
        return i_cs_TypeClass(destination.type) == type_class::numeric ? length - numeric_prefix_size : length;
    }

    // The first item of the value, as the caller received it; after the header, the item with the value's own tag.
    a_item item;
    // What was bound for it.
    a_value_type destination;

    // On the wire, and before the server cut it.
    uint32_t length = 0;
    uint32_t full_length = 0;
};

// Finds the value's tag and lengths. A value that does not suit the destination's type or would not fit its length is a
// protocol error. Unless the value is null or missing, i_cs_GetValue or i_cs_FinishValue must follow.
[[nodiscard]] worker_result i_cs_ReadValueHeader(c_client_connection& connection, a_request_status& status,
                                                 a_value_item& value);

// Stores the value in the form of a host variable, but without terminator or padding.
[[nodiscard]] worker_result i_cs_GetValue(c_client_connection& connection, a_request_status& status,
                                          const a_value_item& value, uint8_t* destination);

// Skips the value.
[[nodiscard]] worker_result i_cs_FinishValue(c_client_connection& connection, a_request_status& status,
                                             const a_value_item& value);

// Reads a value, whose header has been read, into a host variable.
[[nodiscard]] worker_result deliver_value(c_client_connection& connection, a_request_status& status,
                                          const a_value_item& value, const a_bind_row& variable);

// These three tell a host variable what it got, and record the error or warning that goes with that.
[[nodiscard]] worker_result deliver_null(a_request_status& status, const a_bind_row& variable);
[[nodiscard]] worker_result deliver_no_data(a_request_status& status, const a_bind_row& variable);

// For after the value's bytes have been stored in the variable.
[[nodiscard]] worker_result deliver_stored(const c_client_connection& connection, a_request_status& status,
                                           const a_value_type& type, const a_bind_row& variable,
                                           const a_string_extent& extent);

}  // namespace qv
