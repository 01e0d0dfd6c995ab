#include "streams/packet.h"

#include "security/scrambler.h"

namespace qv {

MutableBytes strm_pkt_body(MutableBytes packet) {
    if (packet.empty()) return {};
    return packet.subspan(std::min(packet.size(), strm_pkt_header_size(strm_pkt_type(packet.data()))));
}

void strm_scramble_packet(MutableBytes packet) {
    const uint8_t* header = packet.data();
    packet_scramble(strm_pkt_body(packet), to_underlying(strm_pkt_type(header)), strm_pkt_flags(header).bits());
}

void strm_unscramble_packet(MutableBytes packet) {
    const uint8_t* header = packet.data();
    packet_unscramble(strm_pkt_body(packet), to_underlying(strm_pkt_type(header)), strm_pkt_flags(header).bits());
}

}  // namespace qv
