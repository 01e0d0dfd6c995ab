/*
 * Chooses the way to log in and runs it. The password is decoded into the parameters first,
 * because the login string is then built from them and every way to log in sends that string.
 * After a success the connection's log learns the connection number that the server assigned.
 */
#include "connect/login.h"

#include <string>

#include "connect/login_steps.h"
#include "connect/login_string.h"
#include "parameters/conn_parms.h"
#include "parameters/secrets.h"

namespace qv {
namespace {

using enum conn_keyword;

// An explicit Password wins, and EncryptedPassword is then not even decoded.
void decode_password(a_conn_parm_set& parms) {
    if (conn_parm_is_set(parms, Password)) return;
    conn_parm_set(parms, Password, encrypted_password_decode(conn_parm_text(parms, EncryptedPassword)));
}

worker_result log_in_without_user(const a_login& login) {
    bool done = false;
    const worker_result result = i_cs_IntegratedLogin(login, done);
    if (done || result != worker_result::ok) return result;
    // The exchange went well but was not completed, and without a UserID there is no password
    // login to fall back on.
    return record_error(login.status, sqlcode::no_user_id);
}

// The failure of the first way leaves no trace.
worker_result log_in_integrated_or_by_password(const a_login& login) {
    bool done = false;
    const worker_result result = i_cs_IntegratedLogin(login, done);
    if (!login.connection.connected()) return worker_result::connection_lost;
    if (done) return result;
    // The first attempt's error must be cleared before the second begins, or it could stand in the
    // way of the second one's result. A warning also leaves `done` false and so leads here.
    request_status_reset(login.status, &login.connection);
    return i_cs_LoginRequest(login);
}

// The order decides: Kerberos comes before any UserID, and a missing UserID means the Windows
// login even when Integrated is false.
worker_result log_in(const a_login& login, const a_conn_parm_set& parms) {
    if (conn_parm_is_true(parms, Kerberos)) return i_cs_KerberosLogin(login, parms);
    if (!conn_parm_is_set(parms, UserID)) return log_in_without_user(login);
    if (conn_parm_get_bool(parms, Integrated)) return log_in_integrated_or_by_password(login);
    return i_cs_LoginRequest(login);
}

}  // namespace

worker_result i_cs_DatabaseLogin(c_client_connection& connection, a_request_status& status, a_conn_parm_set& parms,
                                 bool& login_flag) {
    if (!connection.connected()) return worker_result::connection_lost;
    decode_password(parms);
    const std::string login_string = i_cs_BuildLoginString(connection, parms);

    // a_login only views the login string, so the local string must live until log_in() returns.
    const worker_result result = log_in({connection, status, login_string, login_flag}, parms);
    if (succeeded(result)) {
        SQLPresClose(connection.stream());
        if (connection.log) connection.log->set_connection_number(connection.connection_number);
    }
    return result;
}

}  // namespace qv
