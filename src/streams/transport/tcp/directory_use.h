// What connecting and enumerating ask of the LDAP directory. Both log why the directory gave nothing, except that it
// is quite normal to have no settings file for one.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "streams/transport/discovery/server_list.h"
#include "streams/transport/tcp/operation.h"

namespace qv {

// The server's published addresses, of which there may be none. Nothing when the options rule the directory out or
// it cannot be used.
[[nodiscard]] std::optional<std::vector<c_net_addr>> tcp_directory_addresses(const TcpOperation& operation,
                                                                             std::string_view server_name);

// Adds the published servers, unless the options rule the directory out.
void tcp_list_directory(const TcpOperation& operation, c_srv_list& servers);

}  // namespace qv
