// Transport packets, whole and as they travel.
#pragma once

#include <cstdint>
#include <optional>

#include "support/wire/items.h"

namespace qv::test {

namespace packet_kind {
enum : uint8_t { cancel = 16, data = 24, app_connect = 25, liveness = 26, discovery = 27 };
}

namespace packet_bit {
enum : uint8_t { last = 0x01, cancel_acknowledged = 0x02, scrambled = 0x20, deflated = 0x40 };
}

inline constexpr size_t short_header_size = 4;

struct Packet {
    uint8_t kind = packet_kind::data;
    uint8_t flags = 0;
    ByteString body;
};

// Both scramble or unscramble the body when the flags say so.
ByteString encode_packet(Packet packet);
Packet decode_packet(const ByteString& bytes);

// What carries whole packets to and from one client. One thread may receive while another sends.
class Link {
public:
    virtual ~Link() = default;

    virtual bool send(const ByteString& packet) = 0;

    // Waits for the next packet; nothing once the link is closed or has been silent for too long.
    virtual std::optional<ByteString> receive() = 0;

    // From any thread; it ends a waiting receive.
    virtual void close() = 0;
};

}  // namespace qv::test
