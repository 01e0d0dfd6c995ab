// The three ways to log in, and the steps that they share. A login's round trips are not requests in the full sense:
// nothing precedes them on the connection, and they cannot be cancelled.
#pragma once

#include <functional>
#include <string_view>

#include "request/client_connection.h"
#include "request/item_writer.h"

namespace qv {

struct a_conn_parm_set;

struct a_login {
    c_client_connection& connection;  // connected when the login begins
    a_request_status& status;
    std::string_view login_string;
    bool& login_flag;
};

// The item that opens every login.
ItemWriter& put_login_string(ItemWriter& out, const a_login& login);

// The login string and the connection number 0, which asks the server to assign one.
ItemWriter& put_login_request(ItemWriter& out, const a_login& login);

ItemWriter& put_token(ItemWriter& out, Bytes token);

// Reads the token that the item just received is or announces, and answers what `use` makes of it.
[[nodiscard]] worker_result read_token(const a_login& login, const a_item& item,
                                       const std::function<worker_result(Bytes token)>& use);

// The server's verdict, which begins with the item just received: the connection number, the status and the login flag.
// The caller ends the reply with i_cs_FinishReply.
[[nodiscard]] worker_result read_login_verdict(const a_login& login, const a_item& first_item);

// With the user and password in the login string.
[[nodiscard]] worker_result i_cs_LoginRequest(const a_login& login);

// As the Windows user, by NTLM. `done` is set when both sides have finished and the server found nothing to remark.
[[nodiscard]] worker_result i_cs_IntegratedLogin(const a_login& login, bool& done);

// With a ticket for the server's principal, from the library that the Kerberos parameter names.
[[nodiscard]] worker_result i_cs_KerberosLogin(const a_login& login, const a_conn_parm_set& parms);

}  // namespace qv
