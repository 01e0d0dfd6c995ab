// Writing into the caller's status record. None of this needs a context or takes a lock.
#pragma once

#include <string_view>

#include "qvlib.h"
#include "request/sqlcode.h"
#include "request/sqlstate.h"

namespace qv {

[[nodiscard]] inline sqlcode sqlca_code(const SQLCA& sqlca) {
    return static_cast<sqlcode>(sqlca.sqlcode);
}

// No error is recorded; a warning may be.
[[nodiscard]] inline bool sqlca_succeeded(const SQLCA& sqlca) {
    return !is_error(sqlca_code(sqlca));
}

// The first error or warning of a call wins; sqlcode::ok is always stored.
void sqlca_set_error(SQLCA& sqlca, sqlcode code, const a_sqlstate& state);

// The same, with the code's state from the error table.
void sqlca_set_error(SQLCA& sqlca, sqlcode code);

// SQLCODE and SQLSTATE say success; all else stays.
void sqlca_reset_code(SQLCA& sqlca);

// Also empties the message arguments, the detail counters and the warning flags.
void sqlca_clear(SQLCA& sqlca);

// Resets the code of a record that carries the identifier. Any other is formatted from scratch: all zero but for the
// identifier and the size, so that even its state is six zero bytes.
void sqlca_prepare(SQLCA& sqlca);

// The arguments are consecutive zero-terminated strings. What does not fit is cut off, even a last terminator.
void sqlca_set_arguments(SQLCA& sqlca, std::string_view arguments);
[[nodiscard]] std::string_view sqlca_arguments(const SQLCA& sqlca);

}  // namespace qv
