// The calls that execute statements.
#include "esql/statement/host_variables.h"
#include "esql/statement/statement_call.h"

namespace qv {
namespace {

bool bind_array_output(a_sqlca_context& context, CallBinding& binding, const a_statement_record& statement,
                       SQLDA* output, uint16_t rows) {
    if (output == nullptr) return true;
    const std::optional<uint16_t> columns = statement.output_column_count;
    return sqlda_check_id(context, output) &&
           binding.bind_output(context, output, columns ? uint32_t{*columns} * rows : variables_in_use(output), rows);
}

bool bind_array_input(a_sqlca_context& context, CallBinding& binding, const a_statement_record& statement, SQLDA* input,
                      uint16_t rows) {
    if (input == nullptr || rows == 1) return binding.bind_all_input(context, input);
    return sqlda_check_id(context, input) &&
           binding.bind_input(context, input, uint32_t{statement.handle.input_count} * rows);
}

void execute_prepared(a_sqlca_context& context, SQLDA* output, const uint16_t* number, SQLDA* input, uint16_t rows) {
    if (rows == 0) {
        refuse(context, sqlcode::runtime_failure);
        return;
    }
    const Ref statement = statement_lookup(context, number);
    CallBinding results;
    CallBinding values;
    if (!statement || !bind_array_output(context, results, *statement, output, rows) ||
        !bind_array_input(context, values, *statement, input, rows))
        return;

    a_execute_request execute{.input = values.list_if_given(),
                              .output = results.list_if_given(),
                              .rows = rows,
                              .drop_after_execute = statement->drop_with_cursor,
                              .output_checked = true};
    if (run_request(context, i_cs_ExecuteArray, statement->handle, execute)) {
        set_row_count(context.sqlca, execute.counts.rows);
        if (execute.drop_after_execute) statement_free(context, *statement);
    }
    add_running_count(context.sqlca, execute.counts.accumulated);
    results.set_fetched_lengths();
}

void prepare_execute_drop(a_sqlca_context& context, SQLDA* output, const char* text, SQLDA* input) {
    if (text == nullptr) {
        refuse(context, sqlcode::missing_argument);
        return;
    }
    CallBinding values;
    CallBinding results;
    if (!values.bind_all_input(context, input) || !results.bind_all_output(context, output)) return;

    a_statement_handle statement;
    a_prepare_request prepare{.text = text};
    a_describe_request nothing;
    a_execute_request execute{.input = values.list_if_given(),
                              .output = results.list_if_given(),
                              .drop_after_execute = true,
                              .output_checked = true};
    const bool executed = run_request(context, i_cs_PrepareDescribeExecute, statement, prepare, nothing, execute);
    if (executed && !execute.drop_allowed) refuse(context, sqlcode::not_enough_variables);
    set_row_count(context.sqlca, executed ? execute.counts.rows : prepare.detail);
    add_running_count(context.sqlca, execute.counts.accumulated);
    results.set_fetched_lengths();
}

void execute_immediate(a_sqlca_context& context, const char* text) {
    if (text == nullptr) {
        refuse(context, sqlcode::missing_argument);
        return;
    }
    a_execute_immediate_request request{.text = text};
    const bool executed = run_request(context, i_cs_ExecuteImmediate, request);
    set_row_count(context.sqlca, executed ? request.counts.rows : request.detail);
    add_running_count(context.sqlca, request.counts.accumulated);
}

}  // namespace
}  // namespace qv

using namespace qv;

void dbpp_execute_array(SQLCA* sqlca, const char*, const char*, const uint16_t* statement, SQLDA* input, SQLDA* output,
                        uint16_t rows) {
    receiving_call(sqlca, output, execute_prepared, statement, input, rows);
}

void dbpp_execute_into(SQLCA* sqlca, const char*, const char*, const uint16_t* statement, SQLDA* input, SQLDA* output) {
    dbpp_execute_array(sqlca, nullptr, nullptr, statement, input, output, 1);
}

void dbpp_prepare_exec_drop(SQLCA* sqlca, const char* text, SQLDA* input, SQLDA* output) {
    receiving_call(sqlca, output, prepare_execute_drop, text, input);
}

void dbpp_execute_imm(SQLCA* sqlca, const char* text, uint16_t) {
    statement_call(sqlca, execute_immediate, text);
}
