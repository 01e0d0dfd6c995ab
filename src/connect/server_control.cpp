#include "connect/server_control.h"

#include "connect/connect_log.h"
#include "connect/control_requests.h"
#include "connect/open_connection.h"
#include "connect/server_command.h"
#include "parameters/conn_parms.h"
#include "request/client_state.h"
#include "request/presentation.h"
#include "streams/streams.h"
#include "utils/os/ansi_text.h"

namespace qv {
namespace {

using enum conn_keyword;

// Without a name, the server meant is the default one.
bool i_cs_ServerNameMatches(const c_client_connection& connection, std::optional<std::string_view> name) {
    const std::string_view reached = SQLPresGetServerName(connection.stream());
    if (name) return !reached.empty() && equal_ignoring_case(reached, *name);
    return reached.empty() || StrmIsDefaultServer(connection.stream());
}

// Without a ServerName, a database is meant to be on the caller's server. A closed connection counts too, so that
// the caller learns of it.
bool database_is_on_callers_server(const a_server_control_record& record) {
    if (record.connection == nullptr) return false;
    if (!record.connection->connected() || !conn_parm_is_set(record.parms, ServerName)) return true;
    return i_cs_ServerNameMatches(*record.connection, conn_parm_get(record.parms, ServerName));
}

stop_mode stop_mode_of(const a_conn_parm_set& parms) {
    return conn_parm_get_bool(parms, Unconditional) ? stop_mode::unconditional : stop_mode::when_unused;
}

struct a_transient_options {
    worker_result without_transport = worker_result::connection_lost;
    bool search_twice = false;
};

// Opens a connection as the parameters say, runs `request` on it and closes it.
template <class Request>
worker_result on_transient_connection(a_request_status& status, a_client_state& client, const a_conn_parm_set& parms,
                                      a_transient_options options, Request request) {
    const Ref<DebugLogClient> log = connect_log_create(parms, client, status);
    if (!log) return worker_result::out_of_memory;
    if (!client.create_transport(&parms)) return options.without_transport;

    const a_open_context context{client, *log, parms};
    Ref<c_client_connection> connection = i_cs_ApplicationConnect(context, status);
    if (!connection && options.search_twice && !status.has_error()) {
        connection = i_cs_ApplicationConnect(context, status);
    }
    if (!connection) return record_error(status, sqlcode::server_not_found);

    const worker_result result = request(*connection);
    // The failure handling has already closed a connection that is gone, and has done with it.
    if (!connection_gone(result)) i_cs_CloseConnection(*connection, status);
    return result;
}

worker_result stop_database_on(c_client_connection& connection, a_request_status& status, const a_conn_parm_set& parms,
                               bool& ended_unanswered) {
    if (!connection.connected()) return worker_result::connection_lost;
    const std::string_view name = database_name_of(parms);
    if (name.empty()) return record_error(status, sqlcode::invalid_database);
    return i_cs_StopDatabaseRequest(connection, status, name, stop_mode_of(parms), ended_unanswered);
}

worker_result stop_database_on_callers_server(a_request_status& status, a_server_control_record& record) {
    bool ended_unanswered = false;
    const worker_result result = stop_database_on(*record.connection, status, record.parms, ended_unanswered);
    if (!record.connection->connected()) record.connection = nullptr;
    if (!ended_unanswered) return result;
    request_status_reset(status);
    return worker_result::ok;
}

}  // namespace

worker_result i_cs_FindEngine(a_request_status& status, a_client_state& client,
                              std::optional<std::string_view> server_name, uint16_t& server_flags) {
    server_flags = 0;
    a_conn_parm_set parms;
    // SQLCONNECT may say how to reach servers. When it is faulty, the defaults still find a local one.
    if (conn_parms_parse(parms, "") != parse_result::ok) conn_parms_reset(parms);
    conn_parm_set(parms, ServerName, server_name);
    conn_parm_set_num(parms, LivenessTimeout, 0);
    conn_parm_set_num(parms, IdleTimeout, 0);
    conn_parm_set(parms, Encryption, "simple");
    return on_transient_connection(status, client, parms, {}, [&](c_client_connection& connection) {
        return i_cs_FindEngineRequest(connection, status, server_flags);
    });
}

worker_result i_cs_StartDatabase(a_request_status& status, a_server_control_record& record) {
    const auto request = [&](c_client_connection& connection) {
        return i_cs_StartDatabaseRequest(connection, status, record.parms);
    };
    record.used_connection = database_is_on_callers_server(record);
    if (record.used_connection && !record.connection->connected()) return worker_result::connection_lost;
    if (!conn_parm_is_set(record.parms, DatabaseFile)) return record_error(status, sqlcode::invalid_database);
    if (record.used_connection) return request(*record.connection);

    conn_parm_set(record.parms, Encryption, "simple");
    conn_parm_set(record.parms, CommLinks, std::nullopt);
    return on_transient_connection(status, record.client, record.parms, {.search_twice = true}, request);
}

worker_result i_cs_StopEngine(a_request_status& status, a_server_control_record& record) {
    const auto request = [&](c_client_connection& connection) {
        return i_cs_StopEngineRequest(connection, status, stop_mode_of(record.parms));
    };
    record.used_connection = record.connection != nullptr && record.connection->connected() &&
                             i_cs_ServerNameMatches(*record.connection, conn_parm_get(record.parms, ServerName));
    if (record.used_connection) return request(*record.connection);

    conn_parm_set_num(record.parms, LivenessTimeout, 0);
    conn_parm_set(record.parms, Encryption, "none");
    conn_parm_set(record.parms, CommLinks, std::nullopt);
    // Here `connection_lost` would tell the caller that the server has stopped.
    return on_transient_connection(status, record.client, record.parms,
                                   {.without_transport = worker_result::runtime_failure}, request);
}

worker_result i_cs_StopDatabase(a_request_status& status, a_server_control_record& record) {
    record.used_connection = database_is_on_callers_server(record);
    if (record.used_connection) return stop_database_on_callers_server(status, record);

    conn_parm_set_num(record.parms, LivenessTimeout, 0);
    conn_parm_set(record.parms, Encryption, "none");
    return on_transient_connection(status, record.client, record.parms, {}, [&](c_client_connection& connection) {
        bool ended_unanswered = false;
        return stop_database_on(connection, status, record.parms, ended_unanswered);
    });
}

}  // namespace qv
