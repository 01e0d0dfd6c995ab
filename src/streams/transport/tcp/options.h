// The link parameters of TCP/IP, with their defaults filled in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "streams/transport/link_options.h"
#include "streams/transport/net/address.h"
#include "streams/transport/port_log.h"

namespace qv {

inline constexpr uint16_t default_server_port = 2638;

// What MyIP says for "no address of this machine".
inline constexpr std::string_view no_local_address = "NONE";

struct TcpOptions {
    std::vector<std::string> hosts;
    std::vector<std::string> broadcast_addresses;
    std::vector<std::string> local_addresses;
    std::vector<uint16_t> server_ports{default_server_port};  // never empty
    std::vector<uint16_t> client_ports;

    // The number of broadcast passes, and how long a probe waits for each part of its answer.
    uint32_t timeout_seconds = default_link_timeout_seconds;
    broadcast_mode broadcasts = broadcast_mode::all;
    family_filter families = family_filter::both;
    bool local_only = false;
    bool verify_server_name = true;

    std::optional<uint32_t> receive_buffer_size;
    std::optional<uint32_t> send_buffer_size;
    std::optional<std::string> socket_library;

    bool use_directory = true;
    std::optional<std::string> directory_settings_file;
};

// Nothing, after telling the log why, when the text is not valid.
[[nodiscard]] std::optional<TcpOptions> tcp_parse_link_params(std::string_view text, const PortLog& log);

}  // namespace qv
