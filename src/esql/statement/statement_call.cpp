#include "esql/statement/statement_call.h"

namespace qv {
namespace {

template <class Record>
Ref<Record> found_unless(a_sqlca_context& context, Record* record, sqlcode problem) {
    if (problem == sqlcode::ok) return Ref{record};
    refuse(context, problem);
    return nullptr;
}

Ref<a_cursor_record> cursor_lookup(a_sqlca_context& context, const char* name, bool wanted_open) {
    a_cursor_record* cursor = cursor_find(context, name);
    sqlcode problem = sqlcode::ok;
    if (cursor == nullptr) {
        problem = name == nullptr ? sqlcode::missing_argument : sqlcode::cursor_not_declared;
    } else if (cursor->is_open() != wanted_open) {
        problem = wanted_open ? sqlcode::cursor_not_open : sqlcode::cursor_already_open;
    }
    return found_unless(context, cursor, problem);
}

}  // namespace

bool refuse(a_sqlca_context& context, sqlcode code) {
    sqlca_set_error(context.sqlca, code);
    return false;
}

Ref<a_statement_record> statement_lookup(a_sqlca_context& context, const uint16_t* number) {
    a_statement_record* statement = statement_find(context, number);
    const sqlcode problem = number == nullptr ? sqlcode::missing_argument : sqlcode::unknown_statement;
    return found_unless(context, statement, statement != nullptr ? sqlcode::ok : problem);
}

Ref<a_cursor_record> cursor_lookup_open(a_sqlca_context& context, const char* name) {
    return cursor_lookup(context, name, true);
}

Ref<a_cursor_record> cursor_lookup_closed(a_sqlca_context& context, const char* name) {
    return cursor_lookup(context, name, false);
}

bool finish_cursor_request(a_sqlca_context& context, a_cursor_record& cursor, worker_result result) {
    if (!cursor.is_open()) {
        // The statement that was to go with the cursor goes with it, as when the cursor is closed.
        if (const Ref statement = cursor.take_statement_to_drop()) drop_statement_record(context, *statement);
        cursor_free(context, cursor);
    }
    sqlca_from_status(context, result);
    return sqlca_succeeded(context.sqlca);
}

void set_row_count(SQLCA& sqlca, uint32_t count) {
    sqlca.sqlerrd[QV_DETAIL_ROW_COUNT] = static_cast<int32_t>(count);
}

void set_attribute(SQLCA& sqlca, uint32_t attribute) {
    sqlca.sqlerrd[QV_DETAIL_ATTRIBUTE] = static_cast<int32_t>(attribute);
}

void add_running_count(SQLCA& sqlca, uint32_t count) {
    int32_t& running = sqlca.sqlerrd[QV_DETAIL_RUNNING_COUNT];
    running = static_cast<int32_t>(static_cast<uint32_t>(running) + count);
}

void report_counts(SQLCA& sqlca, const a_execute_counts& counts) {
    set_row_count(sqlca, counts.rows);
    add_running_count(sqlca, counts.accumulated);
}

}  // namespace qv
