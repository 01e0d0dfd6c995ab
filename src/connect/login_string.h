// What a login tells the server: the database, the user and the client, as "key=value" pairs.
#pragma once

#include <string>

namespace qv {

class c_client_connection;
struct a_conn_parm_set;

// Holds the password, so it must not be logged.
[[nodiscard]] std::string i_cs_BuildLoginString(const c_client_connection& connection, const a_conn_parm_set& parms);

// Cuts ServerName to what SPX can carry, when that is the first link.
void i_cs_TrimSpxServerName(a_conn_parm_set& parms);

}  // namespace qv
