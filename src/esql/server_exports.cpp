// The exports that find, start and stop servers and databases. Their failure costs the current connection only when
// they worked on it.
#include "connect/connect.h"
#include "connect/server_control.h"
#include "connect/server_start.h"
#include "esql/api_call.h"
#include "esql/named_connections.h"
#include "qvlib.h"

namespace qv {
namespace {

template <class Operation>
bool call_with_string(SQLCA* sqlca, const char* connection_string, Operation operation) {
    const api_call call{sqlca, needs_no_connection};
    a_conn_parm_set parms;
    return call && parse_connection_string(call.context(), parms, connection_string) &&
           operation(call.context(), parms);
}

a_server_control_record control_record(a_sqlca_context& context, a_conn_parm_set& parms) {
    return {.client = *context.client, .parms = parms, .connection = context.current_connection()};
}

ran_on connection_of(const a_server_control_record& record) {
    return record.used_connection ? ran_on::current_connection : ran_on::other_connection;
}

bool start_engine(a_sqlca_context& context, a_conn_parm_set& parms) {
    a_start_server_record record{.client = *context.client, .parms = parms, .suppress_ha = true};
    const worker_result result = i_cs_StartEngineFromParams(context.status, record);
    context.sqlca.sqlerrd[QV_DETAIL_RUNNING_COUNT] = static_cast<int32_t>(record.process_id);
    if (record.server_answered) return true;
    sqlca_from_status(context, result, ran_on::other_connection);
    return result == worker_result::ok;
}

bool start_database(a_sqlca_context& context, a_conn_parm_set& parms) {
    a_server_control_record record = control_record(context, parms);
    const worker_result result = i_cs_StartDatabase(fresh_status(context), record);
    const bool was_running = result == worker_result::error && context.status.code == sqlcode::database_already_running;
    if (result == worker_result::ok || was_running) return true;
    sqlca_from_status(context, result, connection_of(record));
    return false;
}

bool stop_engine(a_sqlca_context& context, a_conn_parm_set& parms) {
    a_server_control_record record = control_record(context, parms);
    const worker_result result = i_cs_StopEngine(fresh_status(context), record);
    if (result == worker_result::connection_lost) {
        if (record.used_connection) connection_record_remove(context, *context.current_record);
    } else if (result != worker_result::ok) {
        sqlca_from_status(context, result, connection_of(record));
    }
    return sqlca_succeeded(context.sqlca);
}

bool stop_database(a_sqlca_context& context, a_conn_parm_set& parms) {
    a_server_control_record record = control_record(context, parms);
    const worker_result result = i_cs_StopDatabase(fresh_status(context), record);
    if (result == worker_result::ok && record.connection == nullptr && context.current_record != nullptr) {
        connection_record_remove(context, *context.current_record);
    }
    sqlca_from_status(context, result, connection_of(record));
    return sqlca_succeeded(context.sqlca);
}

}  // namespace
}  // namespace qv

using namespace qv;

int db_start_engine(SQLCA* sqlca, const char* connection_string) {
    return call_with_string(sqlca, connection_string, start_engine);
}

int db_start_database(SQLCA* sqlca, const char* connection_string) {
    return call_with_string(sqlca, connection_string, start_database);
}

int db_stop_engine(SQLCA* sqlca, const char* connection_string) {
    return call_with_string(sqlca, connection_string, stop_engine);
}

int db_stop_database(SQLCA* sqlca, const char* connection_string) {
    return call_with_string(sqlca, connection_string, stop_database);
}

int db_string_ping_server(SQLCA* sqlca, const char* connection_string, uint32_t log_in) {
    const connect_depth depth = log_in != 0 ? connect_depth::login : connect_depth::server_only;
    return call_with_string(sqlca, connection_string, [depth](a_sqlca_context& context, a_conn_parm_set& parms) {
        const worker_result result = i_cs_StringPing(context.status, *context.client, parms, depth);
        sqlca_from_status(context, result, ran_on::other_connection);
        return result == worker_result::ok;
    });
}

uint16_t db_find_engine(SQLCA* sqlca, const char* server_name) {
    const api_call call{sqlca, needs_no_connection};
    if (!call) return 0;
    a_sqlca_context& context = call.context();
    request_status_reset(context.status);

    uint16_t server_flags = 0;
    const auto name = server_name != nullptr ? std::optional<std::string_view>{server_name} : std::nullopt;
    const worker_result result = i_cs_FindEngine(context.status, *context.client, name, server_flags);
    if (result == worker_result::connection_lost) {
        sqlca_set_error(*sqlca, sqlcode::communication_error);
    } else {
        sqlca_from_status(context, result, ran_on::other_connection);
    }
    return server_flags;
}
