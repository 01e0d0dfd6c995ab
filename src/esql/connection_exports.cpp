// The exports that start and stop the library, make and end connections, and ask small things of the current one.
#include "esql/api_call.h"
#include "esql/named_connections.h"
#include "qvlib.h"
#include "request/cancel.h"
#include "request/server_requests.h"
#include "streams/app_connect.h"

namespace qv {
namespace {

const char* connection_name(const a_conn_parm_set& parms) {
    const std::optional<std::string_view> name = conn_parm_get(parms, conn_keyword::ConnectionName);
    // This is the view's own pointer and not a copy, so the parameter set must outlive its use.
    // Null means that no name was given.
    return name ? name->data() : nullptr;
}

// Null marks an unknown item, which db_connection_info() rejects before it touches the SQLCA.
const char* info_query(uint16_t item) {
    switch (item) {
        case QV_INFO_SERVER_VERSION:
        case QV_INFO_SERVER_VERSION_ALIAS: return "select @@version";
        case QV_INFO_SERVER_NAME:
        case QV_INFO_SERVER_NAME_ALIAS: return "select @@servername";
        case QV_INFO_DATABASE_NAME: return "select db_name()";
        default: return nullptr;
    }
}

bool cancel_current_request(const SQLCA* sqlca) {
    Locked guard{context_lock};
    const a_sqlca_context* context = sqlca_context_peek(sqlca);
    if (context == nullptr) return false;
    // The running call may end meanwhile, and a db_fini follow: ours are then the last references to both.
    const Ref client = context->client;
    // Declared after the client, so it is released first: should these be the last references, the
    // connection goes while its client state still exists.
    const Ref connection{context->current_connection()};
    // The cancel request may wait on the network, so the lock is given up first; the two
    // references keep everything it needs alive.
    guard.release();
    return connection && i_cs_CancelRequest(*connection);
}

}  // namespace
}  // namespace qv

using namespace qv;

// The result tells only whether there was an SQLCA. A failed start still returns true and shows in
// the SQLCA's code, which is why preparing it comes before the context is created.
int db_init(SQLCA* sqlca) {
    if (sqlca == nullptr) return false;
    sqlca_prepare(*sqlca);
    sqlca_context_create(*sqlca);
    return true;
}

// Acquires the context without the scoped holder, because the release may free it, and a holder's
// destructor would then mark freed memory idle.
int db_fini(SQLCA* sqlca) {
    a_sqlca_context* context = sqlca != nullptr ? sqlca_context_acquire(*sqlca) : nullptr;
    if (context == nullptr) return false;
    sqlca_context_release(*context);
    return true;
}

int db_version_check(uint16_t version) {
    // Only the major number counts; a different minor version passes.
    return version == client_version.major;
}

int db_verify_version_10() {
    return client_version.major;
}

int db_string_connect(SQLCA* sqlca, const char* connection_string) {
    const api_call call{sqlca, needs_no_connection};
    a_conn_parm_set parms;
    // The chain stops at the first failure, so the name is looked up only in a set that was parsed
    // successfully.
    return call && parse_connection_string(call.context(), parms, connection_string) &&
           connect_with_parms(call.context(), connection_name(parms), parms);
}

int db_string_disconnect(SQLCA* sqlca, const char* connection_string) {
    const api_call call{sqlca, needs_no_connection};
    a_conn_parm_set parms;
    if (!call || !parse_connection_string(call.context(), parms, connection_string)) return false;
    disconnect_named_or_all(call.context(), connection_name(parms));
    return sqlca_succeeded(*sqlca);
}

void db_ping_server(SQLCA* sqlca, uint32_t /*ignored_1*/, void* /*ignored_2*/, void* /*ignored_3*/) {
    if (const api_call call{sqlca, needs_connection}) run_request(call.context(), i_cs_Ping);
}

void db_delete_file(SQLCA* sqlca, const char* file_name) {
    const api_call call{sqlca, needs_connection};
    if (!call) return;
    // Checked after the call has begun, so that this error is not cleared by the reset at its
    // start.
    if (file_name == nullptr) return sqlca_set_error(*sqlca, sqlcode::database_not_found);
    run_request(call.context(), i_cs_DeleteFile, file_name);
}

int sql_needs_quotes(SQLCA* sqlca, const char* identifier) {
    const api_call call{sqlca, needs_connection};
    if (!call) return false;
    if (identifier == nullptr) {
        sqlca_set_error(*sqlca, sqlcode::missing_identifier);
        return false;
    }
    run_request(call.context(), i_cs_NeedsQuotes, identifier);
    // The answer arrives as an SQLCA code, so the result of run_request() is not used. False
    // therefore covers both "no quotes needed" and a failed request.
    return sqlca_code(*sqlca) == sqlcode::needs_quotes;
}

int db_connection_info(SQLCA* sqlca, uint16_t item, SQLDA* output) {
    const char* query = info_query(item);
    if (sqlca == nullptr || query == nullptr) return false;
    // A refused call may find an older warning in the SQLCA, which would pass for success.
    if (!AcquiredContext{sqlca}) return false;
    // The temporary holder above ended with its condition, so the context is idle again and can be
    // acquired for this query.
    dbpp_prepare_exec_drop(sqlca, query, nullptr, output);
    return sqlca_succeeded(*sqlca);
}

int db_cancel_request(SQLCA* sqlca) {
    // Does not acquire the context: the request to cancel belongs to a call that holds it, and
    // acquiring would fail as busy.
    return cancel_current_request(sqlca);
}

int db_is_working(SQLCA* sqlca) {
    const Locked guard{context_lock};
    // Also false for an SQLCA without a context. The answer may be out of date as soon as the lock
    // is released.
    return sqlca_context_peek(sqlca) != nullptr;
}
