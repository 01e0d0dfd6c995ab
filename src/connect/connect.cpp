/*
 * Puts a bounded retry loop around `i_cs_Connect`, for real connects and for pings. The loop hands
 * back the outcome of its last attempt, and the callers turn that into a connection or close it
 * again.
 */
#include "connect/connect.h"

#include "connect/connect_attempt.h"
#include "request/client_state.h"
#include "request/failure.h"
#include "request/server_requests.h"

namespace qv {
namespace {

constexpr int max_attempts_while_database_changes = 10;
constexpr int max_attempts_while_server_changes = 3;

enum class retry_on : bool { database_change, any_change };

a_attempt_outcome attempt_repeatedly(a_request_status& status, a_connect_record& record, connect_depth depth,
                                     retry_on occasion) {
    for (int attempts = 1;; ++attempts) {
        // Clears the last attempt's error, so the code tested below belongs to this attempt alone.
        request_status_reset(status);
        a_attempt_outcome outcome = i_cs_Connect(status, record, depth);
        // Both limits read the same counter: if four attempts end in `database_already_running`
        // and the fifth in a transient failure, 5 < 3 is false and the loop ends.
        const bool again =
            outcome.worth_retrying && occasion == retry_on::any_change
                ? attempts < max_attempts_while_server_changes
                : status.code == sqlcode::database_already_running && attempts < max_attempts_while_database_changes;
        if (!again) return outcome;
    }
}

}  // namespace

worker_result i_cs_ConnectWithRetry(Ref<c_client_connection>& connection, a_request_status& status,
                                    a_connect_record& record) {
    connection.reset();
    a_attempt_outcome outcome = attempt_repeatedly(status, record, connect_depth::login, retry_on::any_change);
    // Checked even after a successful login: the connection is then failed, and the caller's
    // reference stays empty.
    if (record.client.out_of_memory) {
        return outcome.connection ? i_cs_FailConnection(*outcome.connection, status) : worker_result::out_of_memory;
    }
    connection = std::move(outcome.connection);
    return outcome.result;
}

worker_result i_cs_StringPing(a_request_status& status, a_client_state& client, a_conn_parm_set& parms,
                              connect_depth depth) {
    // The record's defaults permit autostart, so a ping of depth `login` may start a server and a
    // database.
    a_connect_record record{.parms = parms, .client = client};
    const a_attempt_outcome outcome = attempt_repeatedly(status, record, depth, retry_on::database_change);
    if (outcome.connection) {
        i_cs_CloseConnection(*outcome.connection, status);
    } else {
        request_status_set_error(status, sqlcode::server_not_found);
    }
    return outcome.result;
}

worker_result i_cs_ReleaseConnection(c_client_connection& connection, a_request_status& status) {
    request_status_clear_message_table(status);
    return i_cs_Disconnect(connection);
}

}  // namespace qv
