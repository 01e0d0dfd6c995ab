// The link protocols and their names, as CommLinks and the server-address cache spell them.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

enum class link_protocol : uint8_t {
    all = 0,
    none = 1,
    shared_memory = 2,
    spx = 5,
    tcpip = 6,
    unknown = 9,
};

// Empty for what is not a protocol of its own.
[[nodiscard]] std::string_view strm_protocol_name(link_protocol protocol);

// Knows the short names, "ALL" and "NONE" too, and ignores case.
[[nodiscard]] link_protocol strm_protocol_id(std::string_view name);

// The kind of programming interface that the client serves. The values travel in the AppConnect record.
enum class strm_client_kind : uint16_t { odbc = 0, embedded_sql = 2, oledb = 3, ado_net = 4 };

}  // namespace qv
