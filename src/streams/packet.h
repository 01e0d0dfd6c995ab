// The transport packet: everything on a stream connection, in both directions, travels in these.
//
//   type (1), flags (1), total length (2, big-endian), then in the long form four bytes that are always zero
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "utils/bytes.h"
#include "utils/flags.h"

namespace qv {

enum class packet_type : uint8_t {
    tds_data = 15,  // only received; read like `data`
    cancel = 16,
    data = 24,
    app_connect = 25,
    liveness = 26,
    discovery = 27,  // datagrams only
};

enum class packet_flag : uint8_t {
    end_of_message = 0x01,
    cancel_acknowledged = 0x02,
    cancel = 0x04,
    scrambled = 0x20,
    deflated = 0x40,
};
using PacketFlags = Flags<packet_flag>;

inline constexpr size_t short_header_size = 4;
inline constexpr size_t long_header_size = 8;

// The packet sizes that two peers may agree on, header included.
inline constexpr uint16_t min_packet_size = 300;
inline constexpr uint16_t default_packet_size = 1460;
inline constexpr uint16_t max_packet_size = 16000;

[[nodiscard]] constexpr size_t strm_pkt_header_size(packet_type type) {
    return type >= packet_type::data && type <= packet_type::liveness ? short_header_size : long_header_size;
}

// These need the first four bytes of a header.
[[nodiscard]] constexpr packet_type strm_pkt_type(const uint8_t* header) {
    return static_cast<packet_type>(header[0]);
}

[[nodiscard]] constexpr PacketFlags strm_pkt_flags(const uint8_t* header) {
    return PacketFlags::from_bits(header[1]);
}

constexpr void strm_pkt_set_flags(uint8_t* header, PacketFlags flags) {
    header[1] = flags.bits();
}

[[nodiscard]] constexpr uint16_t strm_pkt_length(const uint8_t* header) {
    return static_cast<uint16_t>(header[2] << 8 | header[3]);
}

constexpr void strm_pkt_set_length(uint8_t* header, const uint8_t* end) {
    const auto length = static_cast<uint16_t>(end - header);
    header[2] = static_cast<uint8_t>(length >> 8);
    header[3] = static_cast<uint8_t>(length);
}

// Writes the whole header of a packet that has no body yet, and returns where the body begins.
constexpr uint8_t* strm_pkt_begin(uint8_t* header, packet_type type, PacketFlags flags) {
    uint8_t* body = std::fill_n(header, strm_pkt_header_size(type), uint8_t{0});
    header[0] = to_underlying(type);
    strm_pkt_set_flags(header, flags);
    strm_pkt_set_length(header, body);
    return body;
}

// Empty for a packet that is no longer than its header.
[[nodiscard]] MutableBytes strm_pkt_body(MutableBytes packet);

// In place, on a whole packet whose header is final.
void strm_scramble_packet(MutableBytes packet);
void strm_unscramble_packet(MutableBytes packet);

// The body of a data packet is a run of items: a length byte and that many bytes, of which the first is a tag. From
// this length byte on, an item is only the announcement of a long value and has just its tag.
inline constexpr uint8_t long_item_marker = 252;

// An item with this tag holds a 16-bit count, and is followed by that many raw bytes.
inline constexpr uint8_t raw_run_tag = 195;

[[nodiscard]] constexpr size_t item_data_size(uint8_t length_byte) {
    return length_byte < long_item_marker ? length_byte : 1;
}

}  // namespace qv
