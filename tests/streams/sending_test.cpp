#include "streams/streams_fixture.h"
#include "utils/checked.h"

namespace qv::test {
namespace {

using enum stream_result;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

using Sending = StreamsTest;

TEST_F(Sending, FramesItemsIntoPackets) {
    auto [connection, link] = streams.connect();
    EXPECT_EQ(connection.flush(), ok);
    EXPECT_EQ(put_item(connection, 2, 0xAA), ok);
    EXPECT_EQ(connection.flush(), ok);
    EXPECT_EQ(put_item(connection, 252, 0xBB), ok);
    EXPECT_EQ(connection.end_message(), ok);
    EXPECT_EQ(connection.end_message(), ok);
    EXPECT_THAT(link.take_sent(), ElementsAre(hex("18000007 02AAAA"), hex("18010006 FCBB"), hex("18010004")));
}

TEST_F(Sending, OnlyARawRunMayFillAPacketExactly) {
    auto [connection, link] = streams.connect({.packet_size = 300});
    ASSERT_EQ(put_item(connection, 43, 0), ok);
    ASSERT_EQ(connection.send_room(), 252);
    EXPECT_EQ(put_item(connection, 251, 0), ok);
    EXPECT_EQ(connection.reserve_raw(45), nullptr);
    EXPECT_NE(connection.reserve_raw(44), nullptr);
    EXPECT_EQ(connection.end_message(), ok);
    EXPECT_THAT(link.take_sent(), ElementsAre(SizeIs(48), SizeIs(300)));
}

TEST_F(Sending, PacketSizeFollowsTheServerAndTheProtocol) {
    struct Case {
        link_protocol protocol;
        uint16_t offered, buffer_size, send_size;
    };
    for (const Case& with : {Case{link_protocol::tcpip, 1000, 1460, 1000}, Case{link_protocol::tcpip, 4000, 4000, 4000},
                             Case{link_protocol::spx, 1000, 1460, 534}, Case{link_protocol::spx, 4000, 4000, 534},
                             Case{link_protocol::shared_memory, 16000, 16000, 16000}}) {
        auto [connection, link] = streams.connect({.packet_size = with.offered}, with.protocol);
        ASSERT_EQ(put_item(connection, 1, 0), ok);
        EXPECT_EQ(connection.packet_size(), with.buffer_size);
        EXPECT_EQ(connection.send_room(), with.send_size - 6);
    }
}

TEST_F(Sending, LeavesTheTransportItsBytesInFrontOfAPacket) {
    streams.network.protocols[link_protocol::tcpip].header_offset = 60;
    auto [connection, link] = streams.connect();
    ASSERT_EQ(put_item(connection, 1, 7), ok);
    EXPECT_EQ(connection.send_room(), default_packet_size - 60 - 6);
    ASSERT_EQ(connection.end_message(), ok);
    EXPECT_THAT(link.take_sent(), ElementsAre(hex("18010006 0107")));
}

TEST_F(Sending, ScramblesOnRequestAndAlwaysUnderSimpleEncryption) {
    auto [connection, link] = streams.connect();
    const ByteString item = hex("04 07070707");
    const auto send = [&connection = connection](scrambling scramble) {
        return put_item(connection, 4, 7, scramble) == ok && connection.flush() == ok;
    };
    EXPECT_TRUE(send(scrambling::on) && send(scrambling::off));
    ASSERT_TRUE(StrmSetEncryption(connection, {encryption_type::simple}));
    EXPECT_TRUE(StrmStartTls(connection));
    EXPECT_TRUE(send(scrambling::off));
    const Packet scrambled = data_packet(item, packet_flag::scrambled);
    EXPECT_THAT(link.take_sent(), ElementsAre(scrambled, data_packet(item), scrambled));
}

TEST_F(Sending, ATransportWithoutTlsRefusesIt) {
    auto [connection, link] = streams.connect();
    EXPECT_FALSE(StrmSetEncryption(connection, {encryption_type::rsa_tls}));
    EXPECT_FALSE(connection.transport().tls_on());
}

TEST_F(Sending, ARefusedPacketIsPutUnchangedOnceThereIsRoom) {
    auto [connection, link] = streams.connect();
    link.put_answer = transport_result::pending;
    ASSERT_EQ(connection.end_message(), ok);
    ASSERT_EQ(put_item(connection, 4, 7, scrambling::on), ok);
    EXPECT_EQ(connection.end_message(), out_of_room);
    EXPECT_EQ(connection.end_message(), out_of_room);
    EXPECT_THAT(link.take_indicators(), IsEmpty());

    ASSERT_TRUE(link.complete_put(/*lose_buffer=*/true));
    EXPECT_EQ(connection.end_message(), ok);
    ASSERT_TRUE(link.complete_put());
    EXPECT_THAT(link.take_indicators(), ElementsAre(stream_indicator::room));
    EXPECT_THAT(link.take_sent(),
                ElementsAre(hex("18010004"), data_packet(hex("04 07070707"), ends | packet_flag::scrambled)));
}

TEST_F(Sending, LetsTheTransportCompleteBeforeRefusing) {
    auto [connection, link] = streams.connect();
    link.put_answer = transport_result::pending;
    link.on_wait_io = [&link = link] { link.complete_put(); };
    EXPECT_EQ(connection.end_message(), ok);
    EXPECT_EQ(connection.end_message(), ok);
    EXPECT_THAT(link.take_indicators(), IsEmpty());
}

TEST_F(Sending, AFailedPutDropsItsPacketAndAClosedConnectionSendsNothing) {
    auto [connection, link] = streams.connect();
    link.put_answer = transport_result::failed;
    ASSERT_EQ(put_item(connection, 1, 1), ok);
    EXPECT_EQ(connection.end_message(), failed);
    link.put_answer = transport_result::ok;
    ASSERT_EQ(put_item(connection, 1, 2), ok);
    EXPECT_EQ(connection.flush(), ok);

    ASSERT_EQ(put_item(connection, 1, 3), ok);
    connection.close(close_mode::abort);
    EXPECT_EQ(put_item(connection, 1, 4), closed);
    EXPECT_EQ(connection.flush(), closed);
    EXPECT_EQ(connection.end_message(), closed);
    EXPECT_FALSE(connection.cancel());
    EXPECT_THAT(link.take_sent(), ElementsAre(hex("18000006 0102")));
}

TEST(SteadyTraffic, AllocatesNothing) {
    // Hands every packet straight back, so that the test's own bookkeeping allocates nothing either.
    struct Mirror final : c_strm_conn {
        using c_strm_conn::c_strm_conn;
        transport_result put(PacketBuffer& packet) override {
            owner()->on_packet(std::move(packet));
            owner()->put_complete(nullptr);
            return transport_result::pending;
        }
        transport_result receive() override { return transport_result::ok; }
        transport_result put_blocking(const c_strm_buffer*) override { return transport_result::ok; }
        void close() override {}
    };
    struct Deaf final : c_strm_notifier {
        bool wait(uint32_t) override { return false; }
        void signal() override {}
        void conn_notifier(stream_indicator) override {}
        void set_connection(c_strm_sconn&) override {}
        bool can_wait() const override { return false; }
    };
    MemoryStreams streams;
    c_strm_sconn& connection = *streams.client->link_manager().new_sconn(
        streams.open().connection.port(),
        {.notifier = std::make_unique<Deaf>(),
         .connection = std::make_unique<Mirror>(streams.client->pools().default_pool())});
    ASSERT_TRUE(connection.start());
    const auto round_trip = [&] {
        for (int item = 0; item < 30; ++item) ASSERT_EQ(put_item(connection, 200, 1, scrambling::on), ok);
        ASSERT_EQ(connection.end_message(), ok);
        for (int item = 0; item < 30; ++item) ASSERT_EQ(try_receive(connection), ok);
    };

    round_trip();
    const int64_t before = qv_checked_state.allocations;
    for (int round = 0; round < 100; ++round) round_trip();
    EXPECT_EQ(qv_checked_state.allocations, before);
}

using Cancel = StreamsTest;

TEST_F(Cancel, HidesEverythingUpToTheEndOfTheAcknowledgingMessage) {
    auto [connection, link] = streams.connect();
    link.deliver(data_packet(hex("0101 0102")));
    ASSERT_EQ(try_receive(connection), ok);
    take_log();
    EXPECT_TRUE(connection.cancel());
    EXPECT_THAT(take_log(), ElementsAre(line(msg::cancel_requested)));
    EXPECT_FALSE(connection.cancel());
    EXPECT_EQ(connection.end_message(), ok);
    ASSERT_EQ(put_item(connection, 1, 9), ok);

    link.deliver(data_packet(hex("0103"), ends));
    EXPECT_EQ(try_receive(connection), nothing_received);
    link.take_indicators();
    link.deliver(data_packet({}, packet_flag::cancel_acknowledged));
    EXPECT_THAT(link.take_indicators(), ElementsAre(stream_indicator::data));
    EXPECT_EQ(try_receive(connection), cancelled);

    EXPECT_EQ(connection.end_message(), ok);
    link.deliver(data_packet(hex("0104"), ends));
    link.deliver(data_packet(hex("0105"), ends));
    EXPECT_EQ(read_tags(connection), hex("05"));
    EXPECT_THAT(link.take_sent(), ElementsAre(hex("10050008 00000000"), hex("18010004")));
}

TEST_F(Cancel, SeenWhileSkippingStillHidesTheRestOfTheAcknowledgement) {
    auto [connection, link] = streams.connect();
    ASSERT_TRUE(connection.cancel());
    EXPECT_EQ(connection.skip_message(skip_mode::current_message), rest_pending);
    link.deliver(data_packet(hex("0101"), packet_flag::cancel_acknowledged));
    EXPECT_EQ(connection.skip_message(skip_mode::current_message), cancelled);
    link.deliver(data_packet(hex("0102"), ends));
    link.deliver(data_packet(hex("0103"), ends));
    EXPECT_EQ(read_tags(connection), hex("03"));
}

TEST_F(Cancel, SettlesEverySkipThatWasStillPending) {
    auto [connection, link] = streams.connect();
    for (int count = 0; count < 2; ++count) ASSERT_EQ(connection.skip_message(skip_mode::unread_message), rest_pending);
    ASSERT_TRUE(connection.cancel());
    link.deliver(data_packet(hex("0101"), ends));
    link.deliver(data_packet(hex("0102"), ends));
    link.deliver(data_packet({}, ends | packet_flag::cancel_acknowledged));
    EXPECT_EQ(try_receive(connection), cancelled);
    link.deliver(data_packet(hex("0103"), ends));
    EXPECT_EQ(read_tags(connection), hex("03"));
}

TEST_F(Cancel, ThatCouldNotBeSentLeavesTheRequestRunning) {
    auto [connection, link] = streams.connect();
    link.put_answer = transport_result::pending;
    ASSERT_EQ(connection.end_message(), ok);
    EXPECT_FALSE(connection.cancel());
    link.deliver(data_packet(hex("0101")));
    EXPECT_EQ(read_tags(connection), hex("01"));

    link.complete_put();
    link.put_answer = transport_result::failed;
    EXPECT_FALSE(connection.cancel());
    link.put_answer = transport_result::ok;
    EXPECT_TRUE(connection.cancel());
}

}  // namespace
}  // namespace qv::test
