// Starting and stopping the network layer. Sockets, addresses and interfaces may be used only in between.
#pragma once

namespace qv {

// Counted. The first start loads the socket library of that name, or the system's for null; later starts ignore the
// name. False when no library is loaded, but every start needs its net_shutdown, whatever it answered.
bool net_startup(const char* library_name = nullptr);

// The last one forgets the interfaces and unloads the library.
void net_shutdown();

[[nodiscard]] bool net_have_ipv6();

}  // namespace qv
