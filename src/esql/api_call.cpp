/*
 * Frames a call on an SQLCA and translates what its worker returned. Construction marks the
 * context busy, clears the SQLCA's code and counters and announces the call; destruction announces
 * the end and then makes the context idle. In between, a worker fills the context's status, and
 * the mapping tidies up cursors and lost connections before it writes the outcome into the SQLCA.
 */
#include "esql/api_call.h"

#include "request/statement_requests.h"

namespace qv {
namespace {

bool ends_connection(worker_result result) {
    return connection_gone(result) || result == worker_result::protocol_error;
}

void copy_status(SQLCA& sqlca, a_request_status& status) {
    // An empty status must not wipe out what the call has recorded directly.
    if (status.code != sqlcode::ok) sqlca_set_error(sqlca, status.code, status.state);
    sqlca_copy_error_args(sqlca, status);
}

// A lost connection whose status already holds an error keeps that more specific error by falling
// through to copy_status(); with only a warning or nothing, it becomes communication_error.
void record_outcome(SQLCA& sqlca, a_request_status& status, worker_result result) {
    switch (result) {
        case worker_result::ok: return;
        case worker_result::runtime_failure: return sqlca_set_error(sqlca, sqlcode::runtime_failure);
        case worker_result::out_of_memory: return sqlca_set_error(sqlca, sqlcode::client_out_of_memory);
        case worker_result::cancelled: return sqlca_set_error(sqlca, sqlcode::cancelled);
        case worker_result::connection_lost:
        case worker_result::protocol_error:
        case worker_result::interrupted:
            // A warning of what came before the end of the connection does not hide that end.
            if (!status.has_error()) return sqlca_set_error(sqlca, sqlcode::communication_error);
            [[fallthrough]];
        case worker_result::error:
        case worker_result::warning:
        case worker_result::connect_failed: return copy_status(sqlca, status);
    }
}

}  // namespace

AcquiredContext::AcquiredContext(SQLCA* sqlca) : context_{sqlca != nullptr ? sqlca_context_acquire(*sqlca) : nullptr} {}

void AcquiredContext::release() {
    // The pointer is cleared as the context is given up, so the destructor's second release() does
    // nothing after an early one.
    if (context_ != nullptr) sqlca_context_set_idle(*std::exchange(context_, nullptr));
}

api_call::api_call(SQLCA* sqlca, connection_need need) : AcquiredContext{sqlca} {
    // The SQLCA is left untouched here, since it already says why the context was not acquired.
    if (!*this) return;
    sqlca->sqlerrd[QV_DETAIL_ROW_COUNT] = 0;
    sqlca->sqlerrd[QV_DETAIL_ATTRIBUTE] = 0;
    sqlca_reset_code(*sqlca);
    if (need == needs_connection && context().current_connection() == nullptr) {
        sqlca_set_error(*sqlca, sqlcode::not_connected);
        // Giving up the context makes this object false, so the destructor does not announce the
        // end of a call whose beginning was never announced.
        release();
        return;
    }
    cb_invoke(context(), QV_CALLBACK_CALL_BEGINS);
}

api_call::~api_call() {
    // Runs before the base class's destructor, so the context is still busy during the callback.
    if (*this) cb_invoke(context(), QV_CALLBACK_CALL_ENDS);
}

void cb_invoke(const a_sqlca_context& context, int index) {
    // Reads the atomic slot once, so the pointer tested is the one called even if the slot changes
    // meanwhile.
    if (const a_callback callback = context.callbacks[index]) {
        reinterpret_cast<a_plain_callback>(callback)(&context.sqlca);
    }
}

void sqlca_from_status(a_sqlca_context& context, worker_result result, ran_on connection) {
    // The result of another connection must not remove the current record, so it is only mapped.
    if (connection == ran_on::current_connection && context.current_record != nullptr) {
        // Comes before the removal below, because the drops need the current record and its
        // connection.
        if (context.status.deferred_drop) run_deferred_drops(context);
        if (ends_connection(result)) connection_record_remove(context, *context.current_record);
    }
    record_outcome(context.sqlca, context.status, result);
}

a_request_status& fresh_status(a_sqlca_context& context) {
    request_status_reset(context.status, context.current_connection());
    return context.status;
}

void sqlca_copy_error_args(SQLCA& sqlca, a_request_status& status) {
    if (status.arguments.empty()) return;
    sqlca_set_arguments(sqlca, status.argument_block());
    status.arguments.clear();
}

void run_deferred_drops(a_sqlca_context& context) {
    if (context.current_record == nullptr) return;
    for (a_cursor_record& cursor : context.current_record->cursors) {
        if (cursor.is_open()) continue;
        // Holding the reference keeps the statement alive until its record has been dropped. A
        // closed cursor with neither a statement to drop nor an explicit declaration is kept and
        // only reset.
        const Ref statement = cursor.take_statement_to_drop();
        if (statement) drop_statement_record(context, *statement);
        if (statement || cursor.declared_explicitly) {
            cursor_free(context, cursor);
        } else {
            cursor.reset_open_state();
        }
    }
}

void drop_statement_record(a_sqlca_context& context, a_statement_record& statement) {
    if (c_client_connection* connection = context.current_connection()) {
        // A connection that this breaks is reported by its next request.
        (void)i_cs_DropStatementIfConnected(*connection, statement.handle);
    }
    // The record is freed even without a connection or when the server could not be told.
    statement_free(context, statement);
}

}  // namespace qv
