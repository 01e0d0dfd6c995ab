// What the embedded SQL calls share: their frame, finding their statement or cursor, and reporting their counts.
#pragma once

#include <cstdint>

#include "esql/api_call.h"
#include "esql/sqlda.h"
#include "qvlib.h"
#include "request/statement_requests.h"

namespace qv {

// Runs `body(context, arguments...)` as a call that needs the current connection.
template <class Body, class... Args>
void statement_call(SQLCA* sqlca, Body body, Args... arguments) {
    if (const api_call call{sqlca, needs_connection}) body(call.context(), arguments...);
}

// The same for a call that receives values in `output`, which may be null.
template <class Body, class... Args>
void receiving_call(SQLCA* sqlca, SQLDA* output, Body body, Args... arguments) {
    if (const api_call call{sqlca, needs_connection}) {
        body(call.context(), output, arguments...);
        sqlda_adjust_after_fetch(call.context(), output);
    }
}

// Records an error in the SQLCA. Always false, so that a check can return it.
bool refuse(a_sqlca_context& context, sqlcode code);

// The lookups record why they find nothing. Their references keep a record alive while a reply's outcome is mapped,
// which may unlink it.
[[nodiscard]] Ref<a_statement_record> statement_lookup(a_sqlca_context& context, const uint16_t* number);
[[nodiscard]] Ref<a_cursor_record> cursor_lookup_open(a_sqlca_context& context, const char* name);
[[nodiscard]] Ref<a_cursor_record> cursor_lookup_closed(a_sqlca_context& context, const char* name);

// Frees the cursor if the reply has closed it, and maps the result. True when the SQLCA then holds no error.
bool finish_cursor_request(a_sqlca_context& context, a_cursor_record& cursor, worker_result result);

// As run_request, for a request on an open cursor.
template <class Worker, class Request>
bool run_on_cursor(a_sqlca_context& context, a_cursor_record& cursor, Worker worker, Request& request) {
    return finish_cursor_request(context, cursor, call_worker(context, worker, request));
}

// The detail counters. The running count wraps around.
void set_row_count(SQLCA& sqlca, uint32_t count);
void set_attribute(SQLCA& sqlca, uint32_t attribute);
void add_running_count(SQLCA& sqlca, uint32_t count);
void report_counts(SQLCA& sqlca, const a_execute_counts& counts);

}  // namespace qv
