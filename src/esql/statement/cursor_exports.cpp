// The calls that declare, open, resume, explain and close cursors.
#include "esql/statement/host_variables.h"
#include "esql/statement/statement_call.h"
#include "request/cursor/cursor_requests.h"
#include "request/cursor/open_close.h"

namespace qv {
namespace {

enum class declared_by : bool { its_open, declaration };

struct a_open_call {
    const char* name;
    const uint16_t* statement;
    SQLDA* input;
    uint16_t fetch_size;
    uint16_t option;
    uint32_t flags;
};

bool declare_cursor(a_sqlca_context& context, const char* name, const uint16_t* number, uint32_t flags,
                    declared_by origin) {
    if (name == nullptr) return refuse(context, sqlcode::missing_argument);
    const Ref statement = statement_lookup(context, number);
    if (!statement) return false;
    if (a_cursor_record* replaced = cursor_find(context, name)) {
        if (replaced->is_open()) return refuse(context, sqlcode::cursor_already_open);
        cursor_free(context, *replaced);
    }

    Ref cursor = cursor_new(name);
    if (!cursor) return refuse(context, sqlcode::client_out_of_memory);
    cursor->declare_flags = flags;
    cursor->declared_explicitly = origin == declared_by::declaration;
    cursor->state.statement_id = statement->handle.statement_id;
    cursor->state.client = context.client.get();
    if (statement->drop_with_cursor) cursor->statement_to_drop = statement;
    cursor_link(context, std::move(cursor));
    return true;
}

void drop_its_statement(a_sqlca_context& context, a_cursor_record& cursor) {
    if (const Ref statement = cursor.take_statement_to_drop()) drop_statement_record(context, *statement);
}

void open_cursor(a_sqlca_context& context, const a_open_call& call) {
    if (call.statement != nullptr &&
        !declare_cursor(context, call.name, call.statement, call.flags, declared_by::its_open))
        return;
    const Ref cursor = cursor_lookup_closed(context, call.name);
    CallBinding values;
    if (!cursor || !values.bind_all_input(context, call.input)) return;

    cursor->fetch_size = (call.flags & QV_OPEN_FETCH_SIZE) != 0 ? std::optional{call.fetch_size} : std::nullopt;
    cursor->open_flags = call.flags & ~QV_OPEN_FETCH_SIZE;
    a_open_request request{.cursor = cursor->state,
                           .name = call.name,
                           .input = values.list_if_given(),
                           .option = call.option,
                           .flags = Flags<open_flag>::from_bits(cursor->open_flags | cursor->declare_flags)};
    if (run_request(context, i_cs_Open, request)) cursor->column_count = static_cast<uint16_t>(request.columns);
    if (cursor->linked() && !cursor->is_open()) drop_its_statement(context, *cursor);
    report_counts(context.sqlca, request.counts);
    set_attribute(context.sqlca, request.estimate);
}

void close_cursor(a_sqlca_context& context, const char* name) {
    const Ref cursor = cursor_lookup_open(context, name);
    if (!cursor || !run_request(context, i_cs_Close, a_close_request{cursor->state, name})) return;
    // The deferred drops have dealt with every closed cursor, this one included.
    if (context.status.deferred_drop) return;
    cursor->reset_open_state();
    drop_its_statement(context, *cursor);
    unbind_cursor_output(*cursor);
}

void resume_cursor(a_sqlca_context& context, const char* name) {
    const Ref cursor = cursor_lookup_open(context, name);
    if (!cursor) return;
    a_resume_request request{cursor->state};
    if (!run_on_cursor(context, *cursor, i_cs_Resume, request)) return;
    unbind_cursor_output(*cursor);
    cursor->column_count = static_cast<uint16_t>(request.columns);
}

void explain_cursor(a_sqlca_context& context, SQLDA* output, const char* name) {
    const Ref cursor = cursor_lookup_open(context, name);
    CallBinding plan;
    if (!cursor || !plan.bind_first_output(context, output)) return;
    a_explain_request request{cursor->state, plan.item(0)};
    if (!run_on_cursor(context, *cursor, i_cs_Explain, request)) return;
    set_attribute(context.sqlca, request.estimate);
    plan.set_fetched_lengths();
}

}  // namespace
}  // namespace qv

using namespace qv;

void dbpp_declare(SQLCA* sqlca, const char* cursor, const char*, const char*, const uint16_t* statement,
                  uint32_t flags) {
    statement_call(sqlca, declare_cursor, cursor, statement, flags, declared_by::declaration);
}

void dbpp_open(SQLCA* sqlca, const char* cursor, const char*, const char*, const uint16_t* statement, SQLDA* input,
               uint16_t fetch_size, uint16_t open_option, uint32_t flags) {
    statement_call(sqlca, open_cursor, a_open_call{cursor, statement, input, fetch_size, open_option, flags});
}

void dbpp_close(SQLCA* sqlca, const char* cursor) {
    statement_call(sqlca, close_cursor, cursor);
}

void dbpp_resume(SQLCA* sqlca, const char* cursor) {
    statement_call(sqlca, resume_cursor, cursor);
}

void dbpp_explain(SQLCA* sqlca, const char* cursor, uint16_t, SQLDA* output) {
    receiving_call(sqlca, output, explain_cursor, cursor);
}
