#pragma once

#include "streams/transport/discovery/server_list.h"
#include "streams/transport/tcp/operation.h"
#include "utils/flags.h"

namespace qv {

// Adds the directory's servers, and every server that answers a broadcast within the time-out, which it always sits
// out. False when the options forbid broadcasts or a socket failed; what was found until then is in the list all the
// same.
bool tcp_pconn_enum_servers(const TcpOperation& operation, c_srv_list& servers, Flags<find_servers_flag> flags);

}  // namespace qv
