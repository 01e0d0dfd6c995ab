// The calls that prepare and drop statements.
#include "esql/statement/description.h"
#include "esql/statement/host_variables.h"
#include "esql/statement/statement_call.h"

namespace qv {
namespace {

// What every kind of prepare is given.
struct a_prepare_call {
    [[nodiscard]] uint8_t variant() const { return static_cast<uint8_t>(flags); }
    [[nodiscard]] bool drop_after_use() const { return variant() == QV_PREPARE_DROP_AFTER_USE; }
    [[nodiscard]] uint32_t describe_flags() const { return flags >> QV_PREPARE_DESCRIBE_SHIFT; }

    uint16_t* number;
    const char* text;
    SQLDA* description;
    uint32_t flags;
    uint16_t describe_option;
};

bool has_arguments(a_sqlca_context& context, const a_prepare_call& call) {
    return (call.number != nullptr && call.text != nullptr) || refuse(context, sqlcode::missing_argument);
}

// A record that is not linked yet; null, with the error recorded, when memory or numbers have run out.
Ref<a_statement_record> new_statement(a_sqlca_context& context, const a_prepare_call& call) {
    std::optional<uint16_t> number;
    if (call.variant() == QV_PREPARE_REUSE_NUMBER && *call.number != 0) {
        number = *call.number;
        if (a_statement_record* replaced = statement_find(context, call.number))
            drop_statement_record(context, *replaced);
    } else {
        number = statement_next_number(context);
    }
    Ref<a_statement_record> statement = number ? statement_new(*number) : nullptr;
    if (!statement) refuse(context, sqlcode::client_out_of_memory);
    return statement;
}

void hand_out(a_sqlca_context& context, const a_prepare_call& call, const Ref<a_statement_record>& statement) {
    statement->drop_with_cursor = call.drop_after_use();
    statement_link(context, statement);
    *call.number = statement->number;
}

void prepare_statement(a_sqlca_context& context, const a_prepare_call& call) {
    if (!has_arguments(context, call)) return;
    const Ref statement = new_statement(context, call);
    if (!statement) return;

    a_prepare_request prepare{.text = call.text};
    if (run_request(context, i_cs_Prepare, statement->handle, prepare)) hand_out(context, call, statement);
    set_row_count(context.sqlca, prepare.detail);
    set_attribute(context.sqlca, statement->handle.attribute);
}

void prepare_describe_statement(a_sqlca_context& context, const a_prepare_call& call) {
    if (!has_arguments(context, call) || !sqlda_check_id(context, call.description)) return;
    const Ref statement = new_statement(context, call);
    if (!statement) return;

    a_prepare_request prepare{.text = call.text};
    a_describe_request describe = describe_request_for(call.describe_flags(), call.describe_option);
    if (run_request(context, i_cs_PrepareDescribe, statement->handle, prepare, describe)) {
        sqlda_from_description(context, describe.list, call.description, QV_NAME_COLUMN);
        note_output_columns(*statement, describe);
        report_completeness(context.sqlca, call.describe_flags(), describe);
        hand_out(context, call, statement);
    } else if (sqlca_code(context.sqlca) == sqlcode::syntax_error) {
        set_row_count(context.sqlca, prepare.detail);
    }
    set_attribute(context.sqlca, statement->handle.attribute);
}

void prepare_describe_execute(a_sqlca_context& context, const a_prepare_call& call, SQLDA* input) {
    if (!has_arguments(context, call)) return;
    const Ref statement = new_statement(context, call);
    CallBinding values;
    if (!statement || !sqlda_check_id(context, call.description) || !values.bind_all_input(context, input)) return;

    a_prepare_request prepare{.text = call.text};
    a_describe_request describe = describe_request_for(call.describe_flags(), call.describe_option);
    a_execute_request execute{.input = values.list_if_given(), .drop_after_execute = call.drop_after_use()};
    if (run_request(context, i_cs_PrepareDescribeExecute, statement->handle, prepare, describe, execute)) {
        sqlda_from_description(context, describe.list, call.description, QV_NAME_COLUMN);
        set_row_count(context.sqlca, execute.counts.rows);
        if (!execute.drop_allowed) {
            sqlca_clear(context.sqlca);
            sqlca_set_error(context.sqlca, sqlcode::not_executed);
        }
        if (!call.drop_after_use()) hand_out(context, call, statement);
    } else {
        set_row_count(context.sqlca, prepare.detail);
    }
    add_running_count(context.sqlca, execute.counts.accumulated);
    set_attribute(context.sqlca, statement->handle.attribute);
}

void drop_statement(a_sqlca_context& context, const uint16_t* number) {
    const Ref statement = statement_lookup(context, number);
    if (!statement) return;
    fresh_status(context);
    sqlca_from_status(context, i_cs_DropStatementIfConnected(*context.current_connection(), statement->handle));
    cursor_free_for_statement(context, *statement);
    statement_free(context, *statement);
}

}  // namespace
}  // namespace qv

using namespace qv;

void dbpp_prepare_describe(SQLCA* sqlca, const char*, const char*, uint16_t* statement, const char* text, SQLDA*,
                           SQLDA* description, uint32_t flags, uint16_t describe_option) {
    statement_call(sqlca, description != nullptr ? prepare_describe_statement : prepare_statement,
                   a_prepare_call{statement, text, description, flags, describe_option});
}

void dbpp_prepare_describe_exec(SQLCA* sqlca, const char*, const char*, uint16_t* statement, const char* text,
                                SQLDA* input, SQLDA* description, uint32_t flags, uint16_t describe_option) {
    statement_call(sqlca, prepare_describe_execute,
                   a_prepare_call{statement, text, description, flags, describe_option}, input);
}

void dbpp_dropstmt(SQLCA* sqlca, const char*, const char*, const uint16_t* statement) {
    statement_call(sqlca, drop_statement, statement);
}
