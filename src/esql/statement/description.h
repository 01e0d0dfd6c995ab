// Handing described columns to the application. A null list counts as one without columns.
#pragma once

#include <cstdint>

#include "esql/context.h"
#include "qvlib.h"
#include "request/describe.h"

namespace qv {

// The request for the QV_DESCRIBE_... flags.
[[nodiscard]] a_describe_request describe_request_for(uint32_t flags, uint16_t option);

// Puts the types, lengths and names into as many variables as the SQLDA, which may be null, has. Its sqld becomes the
// number of columns regardless, so that the caller learns the size it needs.
void sqlda_from_description(const a_sqlca_context& context, const a_bind_list* columns, SQLDA* sqlda,
                            uint16_t name_choice);

// Stores the names as the data of the variables in use, and sets sqld as above. False at the first variable that cannot
// take a text.
[[nodiscard]] bool sqlda_fill_names(const a_bind_list* columns, SQLDA& sqlda, uint16_t name_choice);

// Remembers how many output columns the statement has, if the request asked for them.
void note_output_columns(a_statement_record& statement, const a_describe_request& request);

// Tells the application that the description is complete, if it is and the flags ask for that.
void report_completeness(SQLCA& sqlca, uint32_t flags, const a_describe_request& request);

}  // namespace qv
