// The command lines that start a personal server.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct a_conn_parm_set;

// The lines to try in turn: StartLine with the parameters' switches, or else the personal server, first by its name
// and then by the path where it is installed. They hold the database key, so they must not be logged.
[[nodiscard]] std::vector<std::string> server_command_lines(const a_conn_parm_set& parms, bool suppress_ha);

// DatabaseName, or else the name that DatabaseFile gives a database; empty when neither is set.
[[nodiscard]] std::string_view database_name_of(const a_conn_parm_set& parms);

// The name that a server started by those lines goes by; empty when the parameters do not tell.
[[nodiscard]] std::string_view started_server_name(const a_conn_parm_set& parms);

}  // namespace qv
