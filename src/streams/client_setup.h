// What the host gives a streams client: once at its creation, and before each connect.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "streams/host.h"
#include "streams/notifier.h"
#include "streams/port.h"
#include "streams/protocol.h"

namespace qv {

// The presentation layer's share in a stream connection. Each hook may be missing.
struct PresentationHooks {
    // For every new connection; false refuses it.
    bool (*attach)(c_strm_sconn& connection) = nullptr;
    // Just before a connection that was attached is destroyed, on any thread.
    void (*detach)(c_strm_sconn& connection) = nullptr;
    // When the server's AppConnect reply has been accepted.
    void (*set_long_mode)(c_strm_sconn& connection, uint16_t protocol_minor) = nullptr;
};

// Everything that this refers to must outlive the client.
struct StrmClientSetup {
    c_strm_controller& controller;
    PortFactories ports = {};
    PresentationHooks hooks = {};
    a_strm_host_callbacks host = strm_standard_host_callbacks(nullptr);
    const MessageSource* messages = nullptr;
    uint16_t packet_size = 0;  // 0 for the default
    strm_client_kind kind = strm_client_kind::embedded_sql;
    // The server-address cache. A bare name is looked for like the product's other settings files.
    std::string cache_file = "twsrv.ini";
};

struct a_strm_link_options {
    uint32_t comm_buffer_size = 0;
    int32_t liveness_timeout = -1;
    uint32_t idle_timeout = 0;
    bool tds_mode = false;                                  // keeps SPX out of the default links
    std::optional<std::string> packet_dump = std::nullopt;  // the directory for packet traces
};

// How the presentation layer passes on a message that the server sent in the middle of a reply.
struct ServerMessageCallback {
    // `text` is terminated; `message_context` is the connection's.
    using handler_type = void (*)(void* context, void* message_context, uint8_t type, uint32_t value, uint16_t length,
                                  const char* text, DebugLogClient* log);

    handler_type handler = nullptr;
    void* context = nullptr;
};

}  // namespace qv
