// The named objects by which clients find the servers of this machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

enum class shm_object : uint8_t { port_mapping, port_mutex, registration };

// The server's name goes into it byte for byte.
[[nodiscard]] std::string shm_object_name(std::string_view server_name, shm_object kind);

// The name of the server that takes the connections which name none.
[[nodiscard]] std::optional<std::string> strm_get_default_shm_server();

}  // namespace qv
