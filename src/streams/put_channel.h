// Lets one put at a time into a transport, and keeps the buffer of the last one for the next packet.
#pragma once

#include <cstdint>

#include "streams/buffer/buffer.h"
#include "streams/packet_trace.h"
#include "streams/transport_connection.h"
#include "utils/os/lock.h"

namespace qv {

enum class put_result : uint8_t { accepted = 0, failed = 1, out_of_room = 2 };

// Whether a put that is refused wants to hear when there is room again.
enum class room_notice : bool { unwanted, wanted };

class PutChannel {
public:
    // Takes the packet unless it is refused for want of room. The callers serialise their puts.
    [[nodiscard]] put_result put(c_strm_conn& transport, c_strm_pktdump& trace, PacketBuffer& packet,
                                 room_notice notice);

    // Ends the outstanding put, from any thread. True when a room notice is due.
    [[nodiscard]] bool complete(PacketBuffer buffer);

    // The spare buffer, provided that it has this packet size and no peer still holds it.
    [[nodiscard]] PacketBuffer take_spare(uint16_t packet_size);

    [[nodiscard]] bool outstanding() const;

private:
    [[nodiscard]] bool begin_put(room_notice notice);

    mutable CriticalSection put_lock_;
    bool outstanding_ = false;
    bool room_wanted_ = false;
    PacketBuffer spare_;
};

}  // namespace qv
