// Cuts the bytes of a TCP connection into transport packets, however they were split or joined on the way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "streams/buffer/buffer.h"
#include "streams/buffer/pool.h"
#include "streams/packet.h"
#include "utils/bytes.h"

namespace qv {

struct FramingFault {
    enum class reason : uint8_t { first_packet_type, impossible_length, beyond_packet_size, no_buffer };

    // For the log: "t=24", "p=16001" or "p=2000,m=1460".
    [[nodiscard]] std::string detail() const;

    reason why;
    uint16_t value = 0;  // the type or the length
    uint16_t packet_size = 0;
};

// Copies each byte once. A packet's buffer is taken only when its header is in, so that it has the packet size which
// the pool has by then.
class PacketFramer {
public:
    // Consumes input up to the end of the next packet and returns that packet. Null when the input is used up first,
    // and from the first fault on.
    [[nodiscard]] PacketBuffer next_packet(ByteReader& input, c_strm_buffer_pool& pool);

    // How many bytes are missing of the header or, once that is in, of the packet.
    [[nodiscard]] size_t wanted() const { return (packet_ ? packet_->packet().size() : header_.size()) - received_; }
    [[nodiscard]] bool inside_packet() const { return received_ != 0; }

    [[nodiscard]] const std::optional<FramingFault>& fault() const { return fault_; }

    // Gives back the buffer of a packet that will never be whole.
    void discard();

private:
    // True when `target` is full.
    bool fill(MutableBytes target, ByteReader& input);
    [[nodiscard]] std::optional<FramingFault> begin_packet(c_strm_buffer_pool& pool);

    std::array<uint8_t, short_header_size> header_{};
    PacketBuffer packet_;
    size_t received_ = 0;
    bool first_packet_seen_ = false;
    std::optional<FramingFault> fault_;
};

}  // namespace qv
