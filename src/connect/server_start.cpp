#include "connect/server_start.h"

#include "connect/connect_log.h"
#include "connect/open_connection.h"
#include "connect/server_command.h"
#include "connect/server_process.h"
#include "parameters/conn_parms.h"
#include "request/client_state.h"

namespace qv {
namespace {

using enum conn_keyword;

// Records an error when a server answers, and leaves one recorded when the search fails.
void probe_for_server(const a_open_context& context, a_request_status& status, a_start_server_record& record) {
    const Ref<c_client_connection> connection = i_cs_ApplicationConnect(context, status);
    if (!connection) return;
    record.server_answered = true;
    i_cs_CloseConnection(*connection, status);
    request_status_set_error(status, sqlcode::server_already_running);
}

// A server that is given no name takes its database's, so that name is tried as well.
void probe_by_every_name(DebugLogClient& log, a_request_status& status, a_start_server_record& record) {
    a_conn_parm_set& parms = record.parms;
    const a_open_context context{record.client, log, parms};
    probe_for_server(context, status, record);
    if (status.has_error() || conn_parm_is_set(parms, ServerName)) return;

    const std::string_view derived_name = database_name_of(parms);
    if (derived_name.empty()) return;
    conn_parm_set(parms, ServerName, derived_name);
    probe_for_server(context, status, record);
    conn_parm_set(parms, ServerName, std::nullopt);
}

worker_result start_first_that_runs(a_request_status& status, a_start_server_record& record) {
    worker_result result = worker_result::error;
    for (std::string& line : server_command_lines(record.parms, record.suppress_ha)) {
        request_status_reset(status);
        result = start_server_process(std::move(line), status, record.process_id);
        if (result == worker_result::ok) break;
    }
    record.server_name = started_server_name(record.parms);
    return result;
}

}  // namespace

worker_result i_cs_StartEngine(a_request_status& status, a_start_server_record& record, server_probe probe) {
    const a_conn_parm_set& parms = record.parms;
    record.server_answered = false;
    record.process_id = 0;
    record.server_name.clear();

    const Ref<DebugLogClient> log = connect_log_create(parms, record.client, status);
    if (!log) return worker_result::out_of_memory;
    if (!record.client.create_transport(&parms)) return worker_result::connection_lost;

    if (probe == server_probe::first) {
        probe_by_every_name(*log, status, record);
        if (status.has_error()) return worker_result::error;
    }
    if (conn_parm_is_set(parms, ServerName) || conn_parm_is_set(parms, DatabaseFile) ||
        conn_parm_is_set(parms, StartLine)) {
        return start_first_that_runs(status, record);
    }
    return record_error(
        status, conn_parm_is_set(parms, DatabaseName) ? sqlcode::nothing_to_start : sqlcode::database_name_needed);
}

worker_result i_cs_StartEngineFromParams(a_request_status& status, a_start_server_record& record) {
    const bool forced = conn_parm_get_bool(record.parms, ForceStart);
    return i_cs_StartEngine(status, record, forced ? server_probe::skip : server_probe::first);
}

}  // namespace qv
