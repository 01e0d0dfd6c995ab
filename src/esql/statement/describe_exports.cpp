// The calls that describe statements and open cursors.
#include "esql/statement/description.h"
#include "esql/statement/host_variables.h"
#include "esql/statement/statement_call.h"
#include "request/cursor/cursor_requests.h"

namespace qv {
namespace {

struct a_describe_call {
    SQLDA* sqlda;
    uint32_t flags;
    uint16_t name_choice;
    uint16_t option = 0;
};

// Without an SQLDA a describe does nothing, and that is no error.
bool can_receive(a_sqlca_context& context, const a_describe_call& call) {
    return call.sqlda != nullptr && sqlda_check_id(context, call.sqlda);
}

bool ask_about_cursor(a_sqlca_context& context, a_cursor_record& cursor, a_describe_request& request) {
    return finish_cursor_request(context, cursor, call_worker(context, i_cs_DescribeCursor, cursor.state, request));
}

void hand_over(a_sqlca_context& context, const a_describe_call& call, const a_describe_request& request) {
    sqlda_from_description(context, request.list, call.sqlda, call.name_choice);
    report_completeness(context.sqlca, call.flags, request);
}

void describe_statement(a_sqlca_context& context, const uint16_t* number, const a_describe_call& call) {
    const Ref statement = statement_lookup(context, number);
    if (!statement || !can_receive(context, call)) return;
    a_describe_request request = describe_request_for(call.flags, call.option);
    if (!run_request(context, i_cs_Describe, statement->handle, request)) return;
    note_output_columns(*statement, request);
    hand_over(context, call, request);
}

void describe_open_cursor(a_sqlca_context& context, const char* name, const a_describe_call& call) {
    const Ref cursor = cursor_lookup_open(context, name);
    if (!cursor || !can_receive(context, call)) return;
    unbind_cursor_output(*cursor);
    a_describe_request request = describe_request_for(call.flags, call.option);
    if (ask_about_cursor(context, *cursor, request)) hand_over(context, call, request);
}

void describe_names(a_sqlca_context& context, const uint16_t* number, const char* name, const a_describe_call& call) {
    a_describe_request request = describe_request_for(call.flags, call.option);
    bool described = false;
    if (name != nullptr) {
        const Ref cursor = cursor_lookup_open(context, name);
        described = cursor && can_receive(context, call) && ask_about_cursor(context, *cursor, request);
    } else {
        const Ref statement = statement_lookup(context, number);
        described =
            statement && can_receive(context, call) && run_request(context, i_cs_Describe, statement->handle, request);
    }
    if (described && !sqlda_fill_names(request.list, *call.sqlda, call.name_choice))
        refuse(context, sqlcode::conversion_failed);
}

}  // namespace
}  // namespace qv

using namespace qv;

void dbpp_describe_usertypes(SQLCA* sqlca, const char*, const char*, const uint16_t* statement, SQLDA* description,
                             uint32_t flags, uint16_t name_choice) {
    statement_call(sqlca, describe_statement, statement, a_describe_call{description, flags, name_choice});
}

void dbpp_describe(SQLCA* sqlca, const char*, const char*, const uint16_t* statement, SQLDA* description,
                   uint32_t flags) {
    dbpp_describe_usertypes(sqlca, nullptr, nullptr, statement, description, flags, QV_NAME_COLUMN);
}

void dbpp_describe_usertypes_cursor(SQLCA* sqlca, const char* cursor, SQLDA* description, uint32_t flags,
                                    uint16_t name_choice) {
    statement_call(sqlca, describe_open_cursor, cursor, a_describe_call{description, flags, name_choice});
}

void dbpp_describe_cursor(SQLCA* sqlca, const char* cursor, SQLDA* description, uint32_t flags) {
    dbpp_describe_usertypes_cursor(sqlca, cursor, description, flags, QV_NAME_COLUMN);
}

void dbpp_describe_usertypes_names(SQLCA* sqlca, const char*, const char*, const uint16_t* statement,
                                   const char* cursor, SQLDA* names, uint32_t flags, uint16_t describe_option,
                                   uint16_t name_choice) {
    statement_call(sqlca, describe_names, statement, cursor,
                   a_describe_call{names, flags, name_choice, describe_option});
}

void dbpp_describe_names(SQLCA* sqlca, const char*, const char*, const uint16_t* statement, const char* cursor,
                         SQLDA* names, uint32_t flags, uint16_t describe_option) {
    dbpp_describe_usertypes_names(sqlca, nullptr, nullptr, statement, cursor, names, flags, describe_option,
                                  QV_NAME_COLUMN);
}
