#include "streams/transport/tcp/packet_framer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/environment.h"

namespace qv {
namespace {

using test::ByteString;
using test::hex;
using testing::ElementsAre;

struct Framer : testing::Test {
    void feed(Bytes bytes) {
        ByteReader input{bytes};
        while (const PacketBuffer packet = framer.next_packet(input, pool)) {
            packets.emplace_back(packet->packet().begin(), packet->packet().end());
        }
    }

    c_strm_buffer_pools pools{default_packet_size};
    c_strm_buffer_pool pool{pools.default_pool(), 4};
    PacketFramer framer;
    std::vector<ByteString> packets;
};

TEST_F(Framer, GivesTheSamePacketsHoweverTheBytesAreCut) {
    const ByteString stream = hex("19 20 0006 AABB  1A 00 0004  18 01 0009 0102030405  18 00 0005");
    for (size_t chunk = 1; chunk <= stream.size(); ++chunk) {
        framer = {};
        packets.clear();
        for (size_t at = 0; at < stream.size(); at += chunk) {
            feed(Bytes{stream}.subspan(at, std::min(chunk, stream.size() - at)));
        }
        EXPECT_THAT(packets, ElementsAre(hex("19 20 0006 AABB"), hex("1A 00 0004"), hex("18 01 0009 0102030405")))
            << chunk;
    }
}

TEST_F(Framer, ChecksEveryHeaderAndStaysStopped) {
    const std::tuple<const char*, size_t, const char*> cases[] = {
        {"18 00 0004", 0, "t=24"},
        {"19 00 0003", 0, "p=3"},
        {"02 00 0004  18 00 0000", 1, "p=0"},
        {"1B 00 0004  18 00 3E81", 1, "p=16001"},
        {"19 00 0004  18 00 0004  18 00 05B5", 2, "p=1461,m=1460"},
    };
    for (const auto& [bytes, good_packets, detail] : cases) {
        framer = {};
        packets.clear();
        feed(hex(bytes));
        feed(hex("19 00 0004"));
        EXPECT_EQ(packets.size(), good_packets) << bytes;
        EXPECT_EQ(framer.fault().value().detail(), detail);
    }
}

TEST_F(Framer, FollowsAPacketSizeThatRisesBetweenPackets) {
    feed(hex("19 00 0004  18 00 3E"));
    pool.change_packet_size(max_packet_size);
    feed(hex("80"));
    feed(ByteString(max_packet_size - 4, 0x55));
    ASSERT_EQ(packets.size(), 2);
    EXPECT_EQ(packets[1].size(), max_packet_size);
}

}  // namespace
}  // namespace qv
