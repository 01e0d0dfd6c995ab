// The embedded SQL calls for transactions, options and connections.
#include <string>

#include "esql/named_connections.h"
#include "esql/statement/host_variables.h"
#include "esql/statement/statement_call.h"
#include "parameters/keyword_list.h"
#include "request/setting_requests.h"
#include "request/transaction_requests.h"

namespace qv {
namespace {

void release_connection(a_sqlca_context& context) {
    disconnect_named(context, context.current_record->name());
}

void commit(a_sqlca_context& context, uint32_t mode) {
    if (mode == QV_COMMIT_SECOND_FORM) {
        run_request(context, i_cs_CommitMode2);
        return;
    }
    uint32_t count = 0;
    if (!run_request(context, i_cs_Commit, count)) return;
    if (mode == QV_COMMIT_RELEASE) release_connection(context);
    add_running_count(context.sqlca, count);
}

void rollback(a_sqlca_context& context, bool release) {
    uint32_t count = 0;
    const bool rolled_back = run_request(context, i_cs_Rollback, count);
    add_running_count(context.sqlca, count);
    if (rolled_back && release) release_connection(context);
}

bool set_option(a_sqlca_context& context, a_set_option_request request, const SQLDA* value) {
    if (request.name == nullptr) return refuse(context, sqlcode::invalid_option);
    if (!sqlda_check_id(context, value)) return false;
    if (value != nullptr) {
        if (value->sqln < 1) return refuse(context, sqlcode::not_enough_variables);
        request.value = static_cast<const char*>(value->sqlvar[0].sqldata);
    }
    return run_request(context, i_cs_SetOption, request);
}

void get_option(a_sqlca_context& context, SQLDA* output, const char* name, const char* second_name) {
    CallBinding value;
    if (!value.bind_first_output(context, output)) return;
    if (run_request(context, i_cs_GetOption, a_get_option_request{name, second_name, value.item(0)}))
        value.set_fetched_lengths();
}

struct a_connect_pair {
    std::string_view key;
    const char* value;
};

std::string build_connect40_string(std::initializer_list<a_connect_pair> pairs) {
    std::string text;
    for (const auto& [key, value] : pairs) {
        if (value != nullptr) conn_string_append_pair(text, key, value);
    }
    return text;
}

void set_connection(a_sqlca_context& context, const char* name) {
    a_connection_record* record = connection_record_find(context, name);
    if (record != nullptr && record->connection) {
        connection_record_select(context, record);
    } else {
        refuse(context, sqlcode::unknown_connection);
    }
}

}  // namespace
}  // namespace qv

using namespace qv;

void dbpp_commit(SQLCA* sqlca, uint32_t mode) {
    statement_call(sqlca, commit, mode);
}

void dbpp_rollback(SQLCA* sqlca, uint32_t release) {
    statement_call(sqlca, rollback, release != 0);
}

void dbpp_setoption(SQLCA* sqlca, uint32_t mode, const char* second_name, const char* option, SQLDA* value) {
    statement_call(sqlca, set_option,
                   a_set_option_request{.name = option, .second_name = second_name, .mode = mode == 1}, value);
}

void dbpp_getoption(SQLCA* sqlca, uint32_t, const char* second_name, const char* option, SQLDA* output) {
    receiving_call(sqlca, output, get_option, option, second_name);
}

void dbpp_connect_40(SQLCA* sqlca, const char* user, const char* password, const char* server, const char* connection,
                     const char* database_file) {
    if (const api_call call{sqlca, needs_no_connection}) {
        const std::string text = build_connect40_string(
            {{"UID", user}, {"PWD", password}, {"ENG", server}, {"CON", connection}, {"DBF", database_file}});
        connect_with_parms(call.context(), connection, text.c_str());
    }
}

void dbpp_disconnect(SQLCA* sqlca, const char* connection) {
    if (const api_call call{sqlca, needs_no_connection}) disconnect_named_or_all(call.context(), connection);
}

void dbpp_setconnect(SQLCA* sqlca, const char* connection) {
    if (const api_call call{sqlca, needs_no_connection}) set_connection(call.context(), connection);
}
