// The frame of every export that takes an SQLCA: enter its context, run a request, map the outcome, leave.
//
//     if (const api_call call{sqlca, needs_connection}) {
//         run_request(call.context(), i_cs_Ping);
//     }
#pragma once

#include <cstdint>

#include "esql/context.h"
#include "qvlib.h"
#include "request/worker_result.h"

namespace qv {

// Holds an SQLCA's context busy until the end of the scope. False for a null SQLCA, and for one that is busy or was
// never initialised, in which it records why.
class AcquiredContext {
public:
    explicit AcquiredContext(SQLCA* sqlca);
    AcquiredContext(const AcquiredContext&) = delete;
    AcquiredContext& operator=(const AcquiredContext&) = delete;
    ~AcquiredContext() { release(); }

    explicit operator bool() const { return context_ != nullptr; }
    [[nodiscard]] a_sqlca_context& context() const { return *context_; }

protected:
    void release();

private:
    a_sqlca_context* context_;
};

enum class connection_need : bool { none, current };
inline constexpr connection_need needs_connection = connection_need::current;
inline constexpr connection_need needs_no_connection = connection_need::none;

// Acquires the context, resets the SQLCA's code and its per-call counters, and runs the application's callbacks for
// the beginning and the end of a call. Also false, with the error recorded, when the needed connection is missing.
class api_call : public AcquiredContext {
public:
    api_call(SQLCA* sqlca, connection_need need);
    ~api_call();
};

// Calls a callback that takes only the SQLCA, if it is registered.
void cb_invoke(const a_sqlca_context& context, int index);

// Whose failure a worker's result would be.
enum class ran_on : bool { other_connection, current_connection };

// Maps a worker's result and the context's status into the SQLCA. It may free any statement and cursor record: a result
// that ends the current connection removes its record, and cursors that a reply closed are cleaned up.
void sqlca_from_status(a_sqlca_context& context, worker_result result, ran_on connection = ran_on::current_connection);

// Resets the context's status for a request on the current connection, if there is one.
a_request_status& fresh_status(a_sqlca_context& context);

// Runs `worker(connection, status, arguments...)` on the current connection, which must exist, with a fresh status.
// The caller maps the result.
template <class Worker, class... Args>
[[nodiscard]] worker_result call_worker(a_sqlca_context& context, Worker&& worker, Args&&... arguments) {
    return worker(*context.current_connection(), fresh_status(context), std::forward<Args>(arguments)...);
}

// As call_worker, and maps the result. True when the SQLCA then holds no error.
template <class Worker, class... Args>
bool run_request(a_sqlca_context& context, Worker&& worker, Args&&... arguments) {
    sqlca_from_status(context, call_worker(context, worker, std::forward<Args>(arguments)...));
    return sqlca_succeeded(context.sqlca);
}

// Moves the status's message arguments into the SQLCA; without any, the SQLCA keeps those it has.
void sqlca_copy_error_args(SQLCA& sqlca, a_request_status& status);

// Cleans up the current connection's cursors that are not open, with the statements that were to go with them.
void run_deferred_drops(a_sqlca_context& context);

// Tells the server, when there is a connection, and frees the record. No outcome reaches the SQLCA.
void drop_statement_record(a_sqlca_context& context, a_statement_record& statement);

}  // namespace qv
