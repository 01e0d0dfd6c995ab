// Asking for the description of a statement or a cursor, and reading it.
#pragma once

#include <cstdint>

#include "request/bind_list.h"
#include "request/item_writer.h"

namespace qv {

struct a_describe_request {
    // Sent as they are.
    uint16_t options = 0;
    bool output = false;
    bool input = false;

    // Set by the worker, and good until the connection's next request: the output values, then the input values. Null
    // when a combined request described nothing.
    a_bind_list* list = nullptr;
    // The output description is all there is to know.
    bool complete = false;
};

// Puts the items that ask for the parts wanted, under the tags of a statement or of a cursor.
void i_cs_PutDescribe(ItemWriter& out, item_tag output_tag, item_tag input_tag, uint32_t id,
                      const a_describe_request& request);

enum class described_part : bool { output, input };

// Appends the columns of one part of the reply to the request's list, and reads that part's tail. The output part also
// decides whether the description is complete.
[[nodiscard]] worker_result i_cs_ReadDescribe(c_client_connection& connection, a_request_status& status,
                                              a_describe_request& request, described_part part);

struct a_row_length {
    // Of the columns before the first long one.
    uint32_t total = 0;
    // There is no long column.
    bool bounded = true;
};

// The summed lengths of the columns that have one.
[[nodiscard]] a_row_length i_cs_DescribedRowLength(const a_bind_list& columns);

}  // namespace qv
