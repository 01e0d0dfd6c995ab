/*
 * Carries out one attempt to connect: it searches for a server, starts one if that is allowed and
 * none was found, then logs in, starting the database when the server doesn't have it running.
 * `i_cs_Connect` prepares the log, the transport and the client, then hands over to an `Attempt`,
 * whose steps share the status, the parameters and the current connection. Steps report through
 * both a `worker_result` and the code in the status, and the code decides what is tried next. A
 * failed attempt gives up its connection before it returns.
 */
#include "connect/connect_attempt.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <tuple>

#include "connect/app_info.h"
#include "connect/connect_errors.h"
#include "connect/connect_log.h"
#include "connect/control_requests.h"
#include "connect/login.h"
#include "connect/login_string.h"
#include "connect/open_connection.h"
#include "connect/server_start.h"
#include "parameters/conn_parms.h"
#include "request/string_fixing.h"
#include "streams/streams.h"
#include "utils/message_ids.h"
#include "utils/os/ansi_text.h"

namespace qv {
namespace {

using enum conn_keyword;

constexpr int max_database_starts = 10;
constexpr uint16_t minor_with_lazy_close = 4;

// A server is started only for a caller who would reach it by shared memory alone and says what it is to run.
bool may_autostart(const a_connect_record& record) {
    const a_conn_parm_set& parms = record.parms;
    const std::string_view links = conn_parm_text(parms, CommLinks);
    // The whole text is compared, so a list that names shared memory along with another link does
    // not count as local.
    const bool local =
        links.empty() || equal_ignoring_case(links, "SharedMemory") || equal_ignoring_case(links, "ShMem");
    const bool has_work = conn_parm_is_set(parms, DatabaseFile) || conn_parm_is_set(parms, DatabaseName) ||
                          conn_parm_is_set(parms, StartLine);
    return record.autostart_permitted && conn_parm_get_bool(parms, AutoStart) && local && has_work;
}

void apply_cursor_parms(c_client_connection& connection, const a_conn_parm_set& parms) {
    connection.prefetch_rows = static_cast<uint16_t>(conn_parm_get_num(parms, PrefetchRows));
    connection.flags.set(connection_flag::multi_row_fetch, !conn_parm_get_bool(parms, DisableMultiRowFetch));
    // Needs the server's protocol version, so this can run only once a connection is open. With
    // minor version 3 the flag is off even if LazyClose is on.
    connection.flags.set(connection_flag::lazy_close,
                         conn_parm_get_bool(parms, LazyClose) && connection.protocol.minor >= minor_with_lazy_close);
}

// Good for one `run`, which moves the connection out. The masked text and the autostart decision
// are taken at construction, so a ServerName filled in later changes neither.
class Attempt {
public:
    Attempt(a_request_status& status, a_connect_record& record, DebugLogClient& log)
        : status_{status},
          record_{record},
          parms_{record.parms},
          log_{log},
          masked_parms_{conn_parms_build_string(parms_, secrets::masked)},
          autostart_{may_autostart(record)} {}

    [[nodiscard]] a_attempt_outcome run(connect_depth depth) {
        const worker_result result = connect(depth);
        // Keeps the promise that an outcome carries a connection only if the result is a success.
        if (connection_ && !succeeded(result)) abandon_connection();
        // Without permission to autostart, a transient failure is final as far as this flag goes.
        return {.result = result, .connection = std::move(connection_), .worth_retrying = autostart_ && transient_};
    }

private:
    worker_result connect(connect_depth depth) {
        log_.write(msg::connect_attempt, masked_parms_);
        log_.write(msg::searching_for_server);
        search();
        // An error ends the attempt here, before any server is started. A search that finds
        // nothing but records no error goes on to the autostart.
        if (status_.has_error()) {
            transient_ = status_.code == sqlcode::connection_failed;
            return give_up();
        }
        if (connection_ && !conn_parm_is_set(parms_, ServerName)) log_.write(msg::connected_without_server_name);
        // Comes before the autostart, so a `server_only` ping never starts a server.
        if (depth == connect_depth::server_only)
            return connection_ ? worker_result::ok : worker_result::connection_lost;

        if (!connection_ && !autostart_) log_.write(msg::autostart_not_allowed);
        if (!connection_ && autostart_) start_server_and_search();
        return connection_ ? log_in() : give_up();
    }

    void search() { connection_ = i_cs_OpenConnection({record_.client, log_, parms_}, status_); }

    worker_result give_up() {
        request_status_set_error(status_, sqlcode::server_not_found);
        log_.write(msg::connect_failed);
        return worker_result::connect_failed;
    }

    [[nodiscard]] bool recorded_any_of(std::initializer_list<sqlcode> codes) const {
        return std::ranges::find(codes, status_.code) != codes.end();
    }

    // Searches even after a failed start: that may have lost a race against another client's start of the same server.
    void start_server_and_search() {
        log_.write(conn_parm_is_set(parms_, StartLine) ? msg::autostart_with_start_line
                                                       : msg::autostart_default_server);
        // The start gets a status of its own, so that its errors don't mix with those of the
        // second search.
        a_request_status start_status{record_.client, status_.owner};
        a_start_server_record start{.client = record_.client, .parms = parms_};
        record_.server_autostarted = i_cs_StartEngine(start_status, start, server_probe::skip) == worker_result::ok;
        if (record_.server_autostarted) {
            log_.write(msg::server_autostarted, masked_parms_);
        } else {
            log_.write(msg::server_autostart_failed);
        }
        // The second search must look for the server just started. The name stays in the caller's
        // parameters, so later attempts use it too.
        if (!start.server_name.empty()) conn_parm_set(parms_, ServerName, start.server_name);

        search();
        if (connection_) return;
        // After a failed start, its error replaces that of the search; after a good one, the
        // search's status stands.
        if (!record_.server_autostarted) status_ = std::move(start_status);
        // A server that started but was then not found, with the status still `ok`, counts as
        // transient: it may not be answering yet.
        transient_ =
            (record_.server_autostarted && status_.code == sqlcode::ok) ||
            recorded_any_of({sqlcode::connection_failed, sqlcode::communication_error, sqlcode::database_start_failed});
    }

    worker_result log_in() {
        // The identification is built here just for the log, so the work is skipped when logging
        // is off.
        if (log_.enabled()) {
            log_.write(msg::client_identification);
            log_.write(build_app_info(record_.client, conn_parm_text(parms_, AppInfo)));
        }
        StrmDumpMessage(connection_->stream(), msg::connect_attempt, masked_parms_);
        apply_cursor_parms(*connection_, parms_);

        log_.write(msg::logging_in);
        const worker_result result = first_login();
        if (succeeded(result)) return login_succeeded();
        // Just these two codes lead to a database start, and only with the result `error`; a lost
        // connection goes to `login_failed` whatever the code.
        if (result == worker_result::error &&
            recorded_any_of({sqlcode::database_not_found, sqlcode::database_not_running})) {
            return start_database_and_log_in();
        }
        return login_failed(result);
    }

    worker_result send_login() { return i_cs_DatabaseLogin(*connection_, status_, parms_, record_.login_flag); }

    // In the positional form the file only says what to start; any database that the server runs will do.
    worker_result first_login() {
        if (!conn_parms_positional_used(parms_)) return send_login();
        // An owned copy, since the parameter is cleared before the login and must be put back
        // afterwards.
        const std::optional<std::string> file{conn_parm_get(parms_, DatabaseFile)};
        conn_parm_set(parms_, DatabaseFile, std::nullopt);
        const worker_result result = send_login();
        // Restored whatever the result, because the request to start the database reads the same
        // parameters.
        conn_parm_set(parms_, DatabaseFile, file);
        return result;
    }

    void log_with_servers_text(msg event) const {
        log_.write(event);
        if (status_.message_text() != nullptr) log_.write(status_.message_text());
    }

    worker_result login_succeeded() {
        if (status_.code == sqlcode::ok) {
            log_.write(msg::login_succeeded);
            return worker_result::ok;
        }
        log_with_servers_text(msg::login_warning);
        return worker_result::warning;
    }

    worker_result login_failed(worker_result result) {
        log_with_servers_text(msg::login_failed);
        // Must precede the test for transient codes, since it may put a new code in the status.
        if (result == worker_result::connection_lost || !status_.has_error()) result = explain_failure(result);
        transient_ =
            recorded_any_of({sqlcode::connection_failed, sqlcode::connection_lost, sqlcode::communication_error,
                             sqlcode::database_start_failed, sqlcode::server_not_found});
        return result;
    }

    // Makes sure that the caller sees an error.
    worker_result explain_failure(worker_result result) {
        if (result == worker_result::connection_lost && status_.code == sqlcode::ok) {
            record_with_reason(status_, sqlcode::connection_failed, msg::link_connect_failed);
        }
        request_status_set_error(status_, sqlcode::login_failed);
        return worker_result::connect_failed;
    }

    worker_result start_database_and_log_in() {
        log_.write(msg::database_not_running);
        request_status_reset(status_);
        if (!record_.database_start_permitted) {
            log_.write(msg::database_start_not_permitted);
            // Keeps `abandon_connection` from asking the server to stop, even if this attempt
            // started it.
            leave_server_running_ = true;
            return record_error(status_, sqlcode::database_not_found);
        }

        // A database that stops with its last connection may be gone again by the time of the login.
        for (int starts = 1;; ++starts) {
            log_.write(msg::database_starting);
            const worker_result started = i_cs_StartDatabaseRequest(*connection_, status_, parms_);
            // Saved before the reset below wipes the code; `later_login_failed` needs it.
            const bool was_running = status_.code == sqlcode::database_already_running;
            if (!succeeded(started) && !was_running) return database_start_failed(started);

            request_status_reset(status_);
            log_.write(msg::database_started);
            // Sends DatabaseFile even in the positional form, unlike `first_login`.
            const worker_result result = send_login();
            if (succeeded(result)) {
                log_.write(msg::login_succeeded);
                return result;
            }
            // Only `database_not_found` leads to another start. If each login ends that way, the
            // tenth is the last.
            if (status_.code != sqlcode::database_not_found || starts == max_database_starts) {
                return later_login_failed(result, was_running);
            }
            request_status_reset(status_);
        }
    }

    worker_result database_start_failed(worker_result result) {
        log_.write(msg::database_start_failed);
        // A result other than `error`, such as a lost connection, may have left no code in the
        // status.
        if (result != worker_result::error) request_status_set_error(status_, sqlcode::database_start_failed);
        return result == worker_result::connection_lost ? worker_result::connect_failed : result;
    }

    // A database that was said to be running may have been on its way down; that code makes the connect start over.
    worker_result later_login_failed(worker_result result, bool was_running) {
        log_.write(msg::login_failed);
        if (was_running) {
            // Drops the login's own error, so that the retry loop sees `database_already_running`
            // and connects again, up to its limit of ten attempts.
            request_status_reset(status_);
            request_status_set_error(status_, sqlcode::database_already_running);
        }
        return result == worker_result::connection_lost ? explain_failure(result) : result;
    }

    // The stop request travels over this connection, so it must come before the close. Its errors
    // go to a throwaway status and can't hide why the attempt failed.
    void abandon_connection() {
        if (record_.server_autostarted && !leave_server_running_) {
            a_request_status unheeded{record_.client};
            std::ignore = i_cs_StopEngineRequest(*connection_, unheeded, stop_mode::when_unused);
        }
        i_cs_CloseConnection(*connection_, status_);
        connection_.reset();
    }

    a_request_status& status_;
    a_connect_record& record_;
    a_conn_parm_set& parms_;
    DebugLogClient& log_;
    const std::string masked_parms_;
    const bool autostart_;

    // Null until a search finds a server.
    Ref<c_client_connection> connection_;
    bool leave_server_running_ = false;
    bool transient_ = false;  // the failure is of a kind that a starting or stopping server causes
};

}  // namespace

a_attempt_outcome i_cs_Connect(a_request_status& status, a_connect_record& record, connect_depth depth) {
    a_client_state& client = record.client;
    // The record is reused across attempts, so a server started by an earlier one must not count
    // as started by this one.
    record.server_autostarted = false;
    set_string_padding_option(client.kind == api_kind::embedded_sql ? string_padding::except_largest_size
                                                                    : string_padding::always);
    i_cs_TrimSpxServerName(record.parms);

    // Held here until `run` returns, as `Attempt` keeps just a plain reference to the log.
    const Ref<DebugLogClient> log = connect_log_create(record.parms, client, status);
    if (!log) return {.result = worker_result::out_of_memory};
    if (!client.create_transport(&record.parms)) {
        request_status_set_error(status, sqlcode::client_out_of_memory);
        return {.result = worker_result::out_of_memory};
    }
    client_apply_parms(client, record.parms, log.get());
    return Attempt{status, record, *log}.run(depth);
}

}  // namespace qv
