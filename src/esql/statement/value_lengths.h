// The lengths of the values in host variables: measuring those that are sent, and reporting those that were received.
// Functions that answer false have recorded why in the SQLCA.
#pragma once

#include <cstdint>
#include <span>

#include "esql/context.h"
#include "esql/host_types.h"
#include "qvlib.h"
#include "request/bind_list.h"
#include "utils/bytes.h"

namespace qv {

// The room behind the prefix of a counted variable, whose sqllen is unsigned; negative when not even the prefix fits.
// The variable must be a counted one.
[[nodiscard]] inline int32_t counted_capacity(const a_sqlvar& variable) {
    return static_cast<uint16_t>(variable.sqllen) - static_cast<int32_t>(sizeof(count_prefix));
}

// The variable must be a long one and have data.
[[nodiscard]] inline a_long_value_header long_header_of(const a_sqlvar& variable) {
    return le_get<a_long_value_header>(variable.sqldata);
}

// Whether so many bytes are a whole number of code units of the current connection's NCHAR charset.
[[nodiscard]] bool is_whole_characters(const a_sqlca_context& context, uint32_t length);

// Refuses a declared length into which no value could be received.
[[nodiscard]] bool sqlvar_check_length(a_sqlca_context& context, const a_sqlvar& variable);

// Gives each item the length of the actual value in its variable.
[[nodiscard]] bool bind_list_set_input_lengths(a_sqlca_context& context, std::span<const a_sqlvar> variables,
                                               a_bind_list& list);

// Turns each variable's cell into its indicator and its length header. A truncated value's indicator is the size that
// the variable would have needed.
void sqlda_set_fetched_lengths(std::span<a_sqlvar> variables, std::span<const int32_t> cells);

// The same for whole rows whose variables have, column by column, these forms; without them, each variable's form is
// looked up.
void sqlda_set_fetched_lengths(std::span<a_sqlvar> variables, std::span<const int32_t> cells,
                               std::span<const host_form> column_forms);

}  // namespace qv
