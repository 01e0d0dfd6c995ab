// The socket libraries of one SPX port. They need not be those of TCP/IP, and may each supply only some functions.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "streams/transport/ipx_address.h"
#include "streams/transport/net/socket.h"
#include "streams/transport/port_log.h"
#include "utils/os/library.h"

// clang-format off
#include <nspapi.h>
// clang-format on

namespace qv {

// Must outlive its sockets. After load and start it is only read.
class SpxSocketLayer {
public:
    // Takes each function from the first of the libraries that has it. False when none has one of them.
    [[nodiscard]] bool load(std::span<const std::string> library_names, const PortLog& log);

    // Starts the socket library, unless the process has done so already.
    [[nodiscard]] bool start(const PortLog& log) const;

    // Not yet open.
    [[nodiscard]] c_net_socket new_socket() const { return c_net_socket{table_}; }

    // Where the bindery says that a database server offers the service of that name.
    [[nodiscard]] std::optional<IpxAddress> look_up_in_bindery(std::string service_name, const PortLog& log) const;

private:
    [[nodiscard]] bool bind_entries();

    std::vector<DynamicLibrary> libraries_;
    c_net_winsock_table table_;
    decltype(&::GetAddressByNameA) get_address_by_name_ = nullptr;
};

}  // namespace qv
