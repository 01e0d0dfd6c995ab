// Logging in to a database over a connection whose terms are agreed.
#pragma once

#include "request/client_connection.h"

namespace qv {

struct a_conn_parm_set;

// Logs in by Kerberos when that is asked for; else as the Windows user when there is no UserID or Integrated is true;
// else, or after that failed, with UserID and Password. Fills in Password from EncryptedPassword. `login_flag` is
// written whenever the server's verdict has been read.
[[nodiscard]] worker_result i_cs_DatabaseLogin(c_client_connection& connection, a_request_status& status,
                                               a_conn_parm_set& parms, bool& login_flag);

}  // namespace qv
