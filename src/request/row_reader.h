// Reading rows of values from a reply straight into host variables.
#pragma once

#include <cstdint>

#include "request/bind_list.h"
#include "request/client_connection.h"
#include "request/presentation.h"

namespace qv {

// What stood where a value could.
enum class row_item : uint8_t { value, end_of_row, end_of_values };

// Reads one value into a row of the item. When the row ends instead, its status is read and the result is `warning`;
// `row_code`, when given, gets the row's own code.
[[nodiscard]] worker_result i_cs_ReadOutputValue(c_client_connection& connection, a_request_status& status,
                                                 const a_bind_item& item, uint16_t row, row_item& met,
                                                 sqlcode* row_code = nullptr);

// Reads all output rows of a reply, and the end of the values. Items without a variable get no value.
[[nodiscard]] worker_result i_cs_ReadOutputRow(c_client_connection& connection, a_request_status& status,
                                               const a_bind_list* list);

// Reads one value, if there is one, and the end of the values.
[[nodiscard]] worker_result i_cs_ReadSingleValue(c_client_connection& connection, a_request_status& status,
                                                 const a_bind_item& item);

// A reply of one value and a tail. The result is the more severe of the two.
template <class ReadTail>
[[nodiscard]] worker_result read_value_and_tail(c_client_connection& connection, a_request_status& status,
                                                const a_bind_item& item, ReadTail&& read_tail) {
    const worker_result value = i_cs_ReadSingleValue(connection, status, item);
    return in_step(value) ? i_cs_MergeResult(read_tail(), value) : value;
}

// Whether an end-of-row item announces a status.
[[nodiscard]] inline bool row_has_status(const a_item& end_of_row) {
    return !end_of_row.data.empty() && end_of_row.data.front() != 0;
}

// Reads the status that an end-of-row item has announced, without recording it.
[[nodiscard]] worker_result i_cs_ReadRowStatus(c_client_connection& connection, a_request_status& status,
                                               a_status_codes& codes, status_detail detail);

// Reads the status that an end-of-row item announces, if it does, and records it as any status is recorded: an error
// stays, and a warning gives way only to an error. `row_code`, when given, gets the row's own code, 0 without a status.
[[nodiscard]] worker_result i_cs_ReadStatusItem(c_client_connection& connection, a_request_status& status,
                                                const a_item& end_of_row, sqlcode* row_code = nullptr);

enum class row_status : bool { record, skip };

// Reads and drops one value, or the end of a row or of the values. Recording a row's status gives `warning`.
[[nodiscard]] worker_result i_cs_FinishRows(c_client_connection& connection, a_request_status& status, row_item& met,
                                            row_status mode);

}  // namespace qv
