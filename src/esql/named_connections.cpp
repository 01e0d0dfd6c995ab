/*
 * Opens and closes a context's connections by name and leaves the outcome in its SQLCA. Connecting
 * parses the string, makes the new connection, and only then drops an older one of that name and
 * registers the new record. The disconnecting routines find a record and pass it to
 * disconnect_record, which releases the connection and decides whether the name goes too. Both
 * sides work on the context's status, SQLCA and records.
 */
#include "esql/named_connections.h"

#include <algorithm>

#include "connect/connect.h"
#include "esql/api_call.h"
#include "parameters/parse_error.h"
#include "utils/os/ansi_text.h"
#include "utils/strings.h"

namespace qv {
namespace {

void report_parms_error(const a_sqlca_context& context, parse_result result, const a_conn_parm_set& parms) {
    SQLCA& sqlca = context.sqlca;
    str_copy_bounded(sqlca.sqlerrmc, conn_parms_report_error(result, parms.keywords, context.client->messages));
    // The length is that of the text as copied, after any cut.
    sqlca.sqlerrml = static_cast<int16_t>(str_view(sqlca.sqlerrmc).size());
    sqlca_set_error(sqlca, result == parse_result::data_source_not_found ? sqlcode::data_source_unusable
                                                                         : sqlcode::connection_string_error);
}

void disconnect_record(a_sqlca_context& context, a_connection_record& record) {
    // Such a record merely holds a name, as after a failed disconnect, so there is nothing to
    // release.
    if (!record.connection) return connection_record_remove(context, record);

    const Ref keep_alive{record};  // the mapping may remove it
    const ran_on connection = &record == context.current_record ? ran_on::current_connection : ran_on::other_connection;
    const worker_result result = i_cs_ReleaseConnection(*record.connection, fresh_status(context));
    connection_record_close(context, record);
    sqlca_from_status(context, result, connection);

    // Success or a communication error frees the name. After another error the record stays
    // without a connection, and disconnecting it again removes it.
    const bool name_stays =
        !sqlca_succeeded(context.sqlca) && sqlca_code(context.sqlca) != sqlcode::communication_error;
    if (record.linked() && !name_stays) connection_record_remove(context, record);
}

// Of the call's outcome so far the code and the state survive, but not the message arguments.
void disconnect_silently(a_sqlca_context& context, a_connection_record& record) {
    // If the new connect ended with a charset warning and the older release then fails, the SQLCA
    // shows the warning again at the end. The fresh status keeps the release from touching that of
    // the connect.
    SQLCA& sqlca = context.sqlca;
    const sqlcode code = sqlca_code(sqlca);
    a_sqlstate state{};
    std::ranges::copy(sqlca.sqlstate, state.begin());
    a_request_status status = std::exchange(context.status, a_request_status{*context.client});

    disconnect_record(context, record);

    context.status = std::move(status);
    sqlca_clear(sqlca);
    sqlca_set_error(sqlca, code, state);
}

}  // namespace

bool parse_connection_string(a_sqlca_context& context, a_conn_parm_set& parms, const char* text) {
    request_status_reset(context.status);
    const parse_result result = conn_parms_parse(parms, text != nullptr ? text : "");
    if (result != parse_result::ok) report_parms_error(context, result, parms);
    return result == parse_result::ok;
}

bool connect_with_parms(a_sqlca_context& context, const char* name, a_conn_parm_set& parms) {
    Ref<c_client_connection> connection;
    a_connect_record connect{.parms = parms, .client = *context.client};
    const worker_result result = i_cs_ConnectWithRetry(connection, context.status, connect);
    sqlca_from_status(context, result, ran_on::other_connection);
    // A failed connect returns before the older connection of that name is touched.
    if (!succeeded(result)) return false;

    if (a_connection_record* older = connection_record_find(context, name)) disconnect_silently(context, *older);
    if (connection_record_register(context, name, connection, connect.login_flag, connect.server_autostarted))
        return true;

    (void)i_cs_ReleaseConnection(*connection, context.status);
    connection_record_select(context, nullptr);
    sqlca_reset_code(context.sqlca);  // a warning of the connect must not hide that it came to nothing
    sqlca_set_error(context.sqlca, sqlcode::client_out_of_memory);
    return false;
}

bool connect_with_parms(a_sqlca_context& context, const char* name, const char* connection_string) {
    a_conn_parm_set parms;
    return parse_connection_string(context, parms, connection_string) && connect_with_parms(context, name, parms);
}

void disconnect_named(a_sqlca_context& context, const char* name) {
    // The name is not read after this lookup, so it may point into the record about to be removed.
    a_connection_record* record = connection_record_find(context, name);
    if (record == nullptr) return sqlca_set_error(context.sqlca, sqlcode::unknown_connection);
    disconnect_record(context, *record);
}

void disconnect_named_or_all(a_sqlca_context& context, const char* name) {
    if (name == nullptr) {
        if (context.current_record != nullptr) disconnect_record(context, *context.current_record);
    } else if (equal_ignoring_case(name, "all")) {
        // Each pass that succeeds removes the newest record, so the loop ends. With three records
        // and an error at the second, the oldest is not touched. If the SQLCA already holds an
        // error, nothing is disconnected.
        while (!context.connections.empty() && sqlca_succeeded(context.sqlca)) {
            disconnect_record(context, *context.connections.newest());
        }
    } else {
        disconnect_named(context, name);
    }
}

}  // namespace qv
