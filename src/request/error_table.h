// The message and the states that belong to each SQLCODE that the library knows.
#pragma once

#include <cstdint>

#include "request/sqlcode.h"
#include "request/sqlstate.h"
#include "utils/message_arg.h"

namespace qv {

// The states are packed; an ODBC state of 0 means that there is none.
struct a_error_table_row {
    sqlcode code;
    msg message;
    uint32_t state;
    uint32_t odbc3_state = 0;
    uint32_t odbc2_state = 0;
};

// Null for a code without a row, which includes 0.
[[nodiscard]] const a_error_table_row* find_error_entry(sqlcode code);

// "00000" for a code without a row.
[[nodiscard]] a_sqlstate sqlstate_of(sqlcode code);

}  // namespace qv
