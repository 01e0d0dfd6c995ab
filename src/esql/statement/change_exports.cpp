// The calls that change rows through a cursor.
#include "esql/statement/host_variables.h"
#include "esql/statement/statement_call.h"
#include "request/cursor/cursor_requests.h"

namespace qv {
namespace {

bool covers(a_sqlca_context& context, const SQLDA* sqlda, uint32_t count) {
    return variables_in_use(sqlda) >= count || refuse(context, sqlcode::sqlda_too_small);
}

void put_rows(a_sqlca_context& context, SQLDA* output, const char* name, SQLDA* input, uint16_t rows) {
    const Ref cursor = cursor_lookup_open(context, name);
    if (!cursor) return;
    const uint32_t count = uint32_t{cursor->column_count} * rows;
    const uint32_t output_count = output != nullptr ? count : 0;
    if (!covers(context, output, output_count) || !covers(context, input, count)) return;

    CallBinding results;
    CallBinding values;
    if (!sqlda_check_id(context, output) || !results.bind_output(context, output, output_count, rows)) return;
    if (!sqlda_check_id(context, input) || !values.bind_input(context, input, count)) return;

    a_put_request request{
        .cursor = cursor->state, .input = values.list(), .output = results.list_if_given(), .rows = rows};
    run_on_cursor(context, *cursor, i_cs_Put, request);
    report_counts(context.sqlca, request.counts);
    results.set_fetched_lengths();
}

void update_row(a_sqlca_context& context, const char* name, SQLDA* input) {
    const Ref cursor = cursor_lookup_open(context, name);
    if (!cursor || !sqlda_check_id(context, input) || !covers(context, input, cursor->column_count)) return;
    CallBinding values;
    if (!values.bind_input(context, input, variables_in_use(input))) return;

    a_update_request request{cursor->state, values.list()};
    run_on_cursor(context, *cursor, i_cs_Update, request);
    report_counts(context.sqlca, request.counts);
}

void delete_row(a_sqlca_context& context, const char* name, const char* first_name, const char* second_name) {
    const Ref cursor = cursor_lookup_open(context, name);
    if (!cursor) return;
    a_delete_request request{cursor->state, first_name, second_name};
    run_on_cursor(context, *cursor, i_cs_Delete, request);
    report_counts(context.sqlca, request.counts);
}

}  // namespace
}  // namespace qv

using namespace qv;

void dbpp_put_array(SQLCA* sqlca, const char* cursor, SQLDA* input, SQLDA* output, uint16_t rows) {
    receiving_call(sqlca, output, put_rows, cursor, input, rows);
}

void dbpp_put_into(SQLCA* sqlca, const char* cursor, SQLDA* input, SQLDA* output) {
    dbpp_put_array(sqlca, cursor, input, output, 1);
}

void dbpp_update(SQLCA* sqlca, const char* cursor, SQLDA* input) {
    statement_call(sqlca, update_row, cursor, input);
}

void dbpp_delete(SQLCA* sqlca, const char* cursor, const char* first_name, const char* second_name) {
    statement_call(sqlca, delete_row, cursor, first_name, second_name);
}
