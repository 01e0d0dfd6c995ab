// How a client asks a server on the same machine for a connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "streams/utils/proc_key.h"

namespace qv {

// The request, and the reply that the server writes over it. Each side describes its own end, with its own handles.
struct ShmConnectRecord {
    uint16_t size = sizeof(ShmConnectRecord);
    uint16_t slot = 0;   // in the registration section
    uint32_t event = 0;  // wakes that side
    uint32_t reserved = 0;
    uint32_t registration_section = 0;
    c_strm_proc_key process = {};
    uint32_t mailbox_section = 0;  // in the request only
    uint32_t reply_event = 0;      // filled in by the handshake
    uint32_t reserved_2 = 0;
};
static_assert(sizeof(ShmConnectRecord) == 36);

// The server's reply, unchecked. Nothing when there is no such server, when it ends meanwhile, or when it does not
// answer within two minutes. The wait for its queue has no limit while it lives.
[[nodiscard]] std::optional<ShmConnectRecord> shm_client_connect(std::string_view server_name,
                                                                 ShmConnectRecord request);

}  // namespace qv
