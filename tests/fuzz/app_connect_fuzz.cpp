// The server's AppConnect reply: as a record on its own, and as the first packet that a connection receives, framed
// and unscrambled by the stream connection before the record is checked and its terms adopted.
#include <cstdint>
#include <tuple>
#include <utility>

#include "streams/memory_transport.h"
#include "streams/transport/tcp/packet_framer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qv;
    const Bytes input{data, size};
    if (!app_connect_fault(input)) std::ignore = app_connect_encode(app_connect_decode(input));

    test::MemoryStreams streams;
    const test::MemoryConnection opened = streams.open();
    PacketFramer framer;
    ByteReader bytes{input};
    bool delivered = false;
    opened.link.on_wait = [&] {
        if (std::exchange(delivered, true)) return false;
        while (PacketBuffer packet = framer.next_packet(bytes, opened.connection.transport().pool())) {
            if (!opened.connection.on_packet(std::move(packet))) break;
        }
        if (framer.fault()) opened.connection.accept_error(malformed_stream_error);
        return true;
    };
    AppConnect reply;
    std::ignore = StrmSendAppConnect(opened.connection, {}, reply);
    opened.link.on_wait = {};
    return 0;
}
