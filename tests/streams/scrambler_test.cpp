#include <gtest/gtest.h>

#include <random>

#include "security/scrambler.h"
#include "streams/packet.h"
#include "support/environment.h"

namespace qv::test {
namespace {

TEST(Scrambler, MatchesTheBytesThatServersExpect) {
    ByteString packet = hex("18 21 00 0B 01 02 03 04 05 06 07");
    strm_scramble_packet(packet);
    EXPECT_EQ(packet, hex("18 21 00 0B 0A B6 B3 51 88 9C E3"));
}

TEST(Scrambler, LeavesHeadersAndTinyBodiesAlone) {
    for (const char* digits : {"18 21 00 04", "18 21 00 05 01", "18 21 00 06 01 02", "0F 21 00 0A 01 02 03 04 05 06"}) {
        ByteString packet = hex(digits);
        strm_scramble_packet(packet);
        EXPECT_EQ(packet, hex(digits));
    }
}

TEST(Scrambler, IsUndoneOnlyWithTheSameHeader) {
    std::mt19937 random;
    for (const size_t size : {3, 4, 5, 6, 7, 179, 420, 1455, 1456, 15996, 65535}) {
        ByteString plain(size);
        for (uint8_t& byte : plain) byte = static_cast<uint8_t>(random());
        ByteString body = plain;
        packet_scramble(body, 24, 0x21);
        EXPECT_NE(body, plain) << size;

        ByteString with_other_flags = body;
        packet_unscramble(with_other_flags, 24, 0x20);
        EXPECT_NE(with_other_flags, plain) << size;
        packet_unscramble(body, 24, 0x21);
        EXPECT_EQ(body, plain) << size;
    }
}

}  // namespace
}  // namespace qv::test
