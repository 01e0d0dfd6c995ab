// From connection parameters to a logged-in connection, and the orderly end of one.
#pragma once

#include <cstdint>

#include "utils/ref.h"

namespace qv {

class c_client_connection;
struct a_client_state;
struct a_conn_parm_set;
struct a_request_status;
enum class worker_result : uint8_t;

struct a_connect_record {
    a_conn_parm_set& parms;  // ServerName, Password and AutoStop may be filled in
    a_client_state& client;
    bool autostart_permitted = true;
    bool database_start_permitted = true;

    // Set by the connect.
    bool login_flag = false;
    bool server_autostarted = false;
};

// Finds or starts a server, starts the database when it is not running, and logs in. Repeats all that a few times when
// it collides with a server or database that is just starting or stopping. `connection` is set exactly when the result
// is `ok` or `warning`.
[[nodiscard]] worker_result i_cs_ConnectWithRetry(Ref<c_client_connection>& connection, a_request_status& status,
                                                  a_connect_record& record);

enum class connect_depth : bool { server_only, login };

// Connects and closes again; `server_only` stops as soon as a running server has answered.
[[nodiscard]] worker_result i_cs_StringPing(a_request_status& status, a_client_state& client, a_conn_parm_set& parms,
                                            connect_depth depth);

// Says goodbye to the server and closes the connection.
[[nodiscard]] worker_result i_cs_ReleaseConnection(c_client_connection& connection, a_request_status& status);

}  // namespace qv
