// The fixed start of a reply_stream input: the terms of the AppConnect reply and how the bytes arrive. Then come a
// length byte and the choices that shape the conversation, and the rest is what the server sends.
#pragma once

#include <cstdint>

namespace qv {

struct ReplyStreamHeader {
    static constexpr uint8_t compression = 0x01;

    // Each picks from a short list, modulo its length.
    uint8_t protocol_minor = 0;
    uint8_t packet_size = 0;
    uint8_t flags = 0;
    uint16_t compression_threshold = 0;
    // The most bytes that one receive delivers; 0 counts as 1.
    uint16_t piece_size = 0;
};

}  // namespace qv
