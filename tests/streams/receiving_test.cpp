/*
 * Checks what a reader gets from the packets that a link delivers, and what it still gets once the
 * link has ended. Tests queue packets with deliver, read items or skip messages, and compare the
 * results, indicators and log lines. The first group covers splitting packets into items, message
 * ends, skipping and malformed packets. The second covers the ways a connection can end: most let
 * the reader finish what had arrived, while an abort cuts it off at once.
 */
#include "streams/streams_fixture.h"

namespace qv::test {
namespace {

using enum stream_result;
using testing::ElementsAre;
using testing::IsEmpty;

using Receiving = StreamsTest;

TEST_F(Receiving, ReadsItemsAcrossPacketsOfBothForms) {
    auto [connection, link] = streams.connect();
    // The body holds an item of three bytes, two raw bytes, and an item with the length byte FF.
    link.deliver(data_packet(hex("03 C30200 AABB FF07"), packet_flag::scrambled));
    link.deliver(hex("1A000004"));
    // The 09 in this packet is never read: below, 07 is followed directly by 08.
    link.deliver(hex("0F000006 0109"));
    EXPECT_FALSE(connection.message_ready());
    // Ten bytes are announced, of which the last two are the item. The flag 01 ends the message,
    // and only now is it ready.
    link.deliver(hex("0F01000A FFFFFFFF 0108"));
    EXPECT_TRUE(connection.message_ready());

    StreamItem item;
    ASSERT_EQ(connection.receive(item), ok);
    EXPECT_THAT(item.data, ElementsAre(0xC3, 2, 0));
    // Four bytes are left in the packet, so five cannot be had. The refusal uses nothing up, as
    // the next read shows.
    EXPECT_FALSE(connection.receive_raw(5));
    EXPECT_THAT(*connection.receive_raw(2), ElementsAre(0xAA, 0xBB));
    ASSERT_EQ(connection.receive(item), ok);
    EXPECT_EQ(item.length_byte, 0xFF);
    EXPECT_THAT(item.data, ElementsAre(7));
    EXPECT_FALSE(connection.at_message_end());

    ASSERT_EQ(connection.receive(item), ok);
    EXPECT_THAT(item.data, ElementsAre(8));
    EXPECT_TRUE(connection.at_message_end());
    EXPECT_FALSE(connection.message_ready());
}

TEST_F(Receiving, AnItemThatOverrunsItsPacketFails) {
    // The first body announces three bytes and has two; the second ends right behind its length
    // byte. The packet sent after it must not be used to fill the gap.
    for (const char* body : {"03 0102", "FC"}) {
        auto [connection, link] = streams.connect();
        link.deliver(data_packet(hex(body)));
        link.deliver(data_packet(hex("0101")));
        EXPECT_EQ(try_receive(connection), failed) << body;
    }
}

TEST_F(Receiving, OnlyTheLongFormOfAnEmptyLastPacketIsReported) {
    auto [connection, link] = streams.connect();
    link.deliver(data_packet({}, ends));
    link.deliver(make_packet(packet_type::tds_data, ends));
    PacketInfo info;
    // The first empty packet is passed over without a word, so the one found here is the second.
    ASSERT_EQ(connection.get_packet(info), ok);
    EXPECT_EQ(info.type, packet_type::tds_data);
    EXPECT_TRUE(connection.at_message_end());

    link.deliver(make_packet(packet_type::tds_data, ends));
    link.deliver(data_packet(hex("0101")));
    EXPECT_EQ(read_tags(connection), hex("01"));
}

TEST_F(Receiving, IndicatesNewMessagesAndWakesAReaderThatRanDry) {
    auto [connection, link] = streams.connect();
    link.deliver(data_packet(hex("0100"), ends));
    link.take_indicators();

    link.deliver(data_packet(hex("0101")));
    link.deliver(data_packet(hex("0102")));
    // The first packet of a message is indicated and the next one is not.
    EXPECT_THAT(link.take_indicators(), ElementsAre(stream_indicator::new_message));
    EXPECT_EQ(read_tags(connection), hex("000102"));
    link.deliver(data_packet(hex("0103")));
    link.deliver(data_packet(hex("0104"), ends));
    // The reader has used up everything, so the next packet wakes it with `data`. The one after it
    // adds no second indicator.
    EXPECT_THAT(link.take_indicators(), ElementsAre(stream_indicator::data));
}

TEST_F(Receiving, ASkipGoesOnAsTheRestArrives) {
    auto [connection, link] = streams.connect();
    link.deliver(data_packet(hex("0101 0102")));
    ASSERT_EQ(try_receive(connection), ok);
    // The rest of the message has not come yet, so the skip stays in force and swallows 03 when it
    // arrives.
    EXPECT_EQ(connection.skip_message(skip_mode::current_message), rest_pending);
    link.deliver(data_packet(hex("0103")));
    EXPECT_EQ(try_receive(connection), nothing_received);

    link.take_indicators();
    link.deliver(data_packet(hex("0104"), ends));
    // The end of the skipped message is indicated, though none of its items can be read.
    EXPECT_THAT(link.take_indicators(), ElementsAre(stream_indicator::data));
    link.deliver(data_packet(hex("0105"), ends));
    EXPECT_EQ(read_tags(connection), hex("05"));
}

TEST_F(Receiving, TheSkipModeDecidesWhetherAFinishedMessageCounts) {
    struct Case {
        const char* first_message;
        skip_mode mode;
        const char* left;
    };
    // After 0101 the first message is read to its end. Skipping the current message then leaves 02
    // and 03, while skipping an unread one takes 02 as well. With a second item still unread, the
    // first message itself is the unread one, and 02 stays.
    for (const Case& with :
         {Case{"0101", skip_mode::current_message, "0203"}, Case{"0101", skip_mode::unread_message, "03"},
          Case{"0101 0101", skip_mode::unread_message, "0203"}}) {
        auto [connection, link] = streams.connect();
        for (const char* body : {with.first_message, "0102", "0103"}) link.deliver(data_packet(hex(body), ends));
        ASSERT_EQ(try_receive(connection), ok);
        EXPECT_EQ(connection.skip_message(with.mode), ok);
        EXPECT_EQ(read_tags(connection), hex(with.left));
    }
}

TEST_F(Receiving, ABadPacketFailsItsOwnConnectionOnly) {
    struct Case {
        const char* packet;
        std::vector<std::string> log;
    };
    // The numbers are the packet type, the bytes delivered and the length in the header: 18000007
    // 0101 is type 24 with 6 bytes, announcing 7. A packet too short for its header is logged with
    // an announced length of 0.
    const auto invalid = [](int type, int stored, int announced) {
        return line(msg::packet_invalid, type, stored, announced);
    };
    const std::vector<Case> cases{
        {"18000007 0101", {invalid(24, 6, 7)}},
        {"18", {invalid(24, 1, 0)}},
        {"", {invalid(0, 0, 0)}},
        {"00000008 00000000", {invalid(0, 8, 8)}},
        {"10050008 00000000", {invalid(16, 8, 8)}},
        {"1B000008 00000000", {invalid(27, 8, 8)}},
        {"0F200004", {invalid(15, 4, 4)}},
        {"0F400007 000000", {invalid(15, 7, 7)}},
        {"19210004", {invalid(25, 4, 4)}},
        {"19010005 00", {line(msg::app_connect_not_scrambled)}},
        {"18400006 0101", {line(msg::packet_compressed_unexpectedly), invalid(24, 6, 6)}},
    };
    const MemoryConnection bystander = streams.connect();
    for (const Case& with : cases) {
        SCOPED_TRACE(with.packet);
        auto [connection, link] = streams.connect();
        // A whole message comes in before the bad packet, to show that it can still be read
        // afterwards.
        link.deliver(data_packet(hex("0101"), ends));
        link.take_indicators();
        take_log();
        EXPECT_FALSE(link.deliver(hex(with.packet)));
        EXPECT_EQ(take_log(), with.log);
        EXPECT_THAT(link.take_indicators(), ElementsAre(stream_indicator::error));
        // Once a packet has failed the connection, even a good one is refused.
        EXPECT_FALSE(link.deliver(data_packet(hex("0102"), ends)));
        EXPECT_TRUE(connection.message_ready());
        EXPECT_EQ(read_tags(connection), hex("01"));
        EXPECT_EQ(try_receive(connection), closed);
        EXPECT_FALSE(connection.message_ready());
    }
    EXPECT_EQ(StrmGetInd(bystander.connection), stream_indicator::none);
}

TEST_F(Receiving, SimpleEncryptionRefusesAPlainPacket) {
    auto [connection, link] = streams.connect();
    ASSERT_TRUE(StrmSetEncryption(connection, {encryption_type::simple}));
    // A liveness packet is let through unscrambled, unlike data.
    EXPECT_TRUE(link.deliver(hex("1A000004")));
    EXPECT_FALSE(link.deliver(data_packet(hex("0101"))));
    EXPECT_THAT(take_log(), testing::Contains(line(msg::packet_not_scrambled)));
}

using LinkLoss = StreamsTest;

TEST_F(LinkLoss, AfterTheLoginIsADropThatIsExplainedOnce) {
    const std::map<uint32_t, std::string> explanations{{10054, line(msg::connection_reset)},
                                                       {1226, line(msg::connection_reset)},
                                                       {10060, line(msg::connection_lost_with_code, 10060)},
                                                       {0, line(msg::connection_ended)}};
    for (const auto& [code, explanation] : explanations) {
        auto [connection, link] = streams.connect();
        connection.set_state(sconn_state::closing);
        connection.set_state(sconn_state::started);
        take_log();
        link.fail(code);
        // The second report must add neither a log line nor an indicator.
        link.fail(code);
        EXPECT_THAT(take_log(), ElementsAre(explanation));
        EXPECT_THAT(link.take_indicators(), ElementsAre(stream_indicator::closed));
        // The notifier was told `closed`, but asking the connection gives `error`.
        EXPECT_EQ(StrmGetInd(connection), stream_indicator::error);
    }
}

// The transport may report the end of the link after the library has dropped the connection for its peer's silence.
TEST_F(LinkLoss, ADropIsToldOnceEvenWhenTheTransportReportsTheEndAfterIt) {
    auto [connection, link] = streams.connect();
    connection.set_state(sconn_state::closing);
    take_log();
    // The library ends the connection first, so the transport's later report must stay silent.
    connection.drop();
    link.fail(0);
    EXPECT_THAT(link.take_indicators(), ElementsAre(stream_indicator::closed));
    EXPECT_THAT(take_log(), IsEmpty());
}

TEST_F(LinkLoss, AfterTheDisconnectRequestIsNoDrop) {
    auto [connection, link] = streams.connect();
    connection.set_state(sconn_state::closing);
    // From here the end of the link is expected: it is not logged, and the indicator is `error`
    // instead of `closed`.
    connection.begin_abort();
    take_log();
    link.fail(10054);
    connection.trace_error("do_recv", 2);
    EXPECT_THAT(take_log(), IsEmpty());
    EXPECT_THAT(link.take_indicators(), ElementsAre(stream_indicator::error));
}

// However the link ends, the reader first takes what came before, in order, and meets the end only behind it.
TEST_F(LinkLoss, WhatArrivedBeforeTheEndIsReadFirst) {
    struct Ending {
        const char* name;
        std::function<void(c_strm_sconn&, MemoryLink&)> end;
        // A drop is the library's doing and the transport goes on handing packets over, so 04 is
        // accepted and read there. After the other endings it is refused.
        bool later_packets_refused;
    };
    const Ending endings[] = {
        {"reset", [](c_strm_sconn&, MemoryLink& link) { link.fail(10054); }, true},
        {"orderly end", [](c_strm_sconn&, MemoryLink& link) { link.fail(0); }, true},
        {"malformed packet", [](c_strm_sconn&, MemoryLink& link) { EXPECT_FALSE(link.deliver(hex("10000004"))); },
         true},
        {"drop", [](c_strm_sconn& connection, MemoryLink&) { connection.drop(); }, false},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        auto [connection, link] = streams.connect();
        connection.set_state(sconn_state::closing);
        link.deliver(data_packet(hex("0101")));
        link.deliver(data_packet(hex("0102"), ends));
        // This message never gets its end, but its item is read all the same.
        link.deliver(data_packet(hex("0103")));
        link.take_indicators();
        ending.end(connection, link);
        EXPECT_THAT(link.take_indicators(), testing::SizeIs(1));
        EXPECT_EQ(link.deliver(data_packet(hex("0104"), ends)), !ending.later_packets_refused);

        EXPECT_TRUE(connection.message_ready());
        // The peer counts as alive while something is left to read, and no longer once the reader
        // has met the end.
        EXPECT_TRUE(StrmCheckPeerAlive(connection));
        EXPECT_EQ(read_tags(connection), hex(ending.later_packets_refused ? "010203" : "01020304"));
        EXPECT_EQ(try_receive(connection), closed);
        EXPECT_FALSE(connection.message_ready());
        EXPECT_FALSE(connection.at_message_end());
        EXPECT_FALSE(StrmCheckPeerAlive(connection));
        EXPECT_THAT(link.take_indicators(), IsEmpty());
    }
}

// As a transport without a thread of its own does when it finds a packet that it cannot take: its reader is the
// caller, and meets the end once it has read what came before.
TEST_F(LinkLoss, ATransportThatGivesUpLeavesWhatArrivedReadable) {
    auto [connection, link] = streams.connect();
    connection.set_state(sconn_state::closing);
    link.deliver(data_packet(hex("0101 0102"), ends));
    take_log();
    link.take_indicators();
    // The transport closes by itself here, which shows when the connection is asked but gives no
    // log line or call to the notifier.
    connection.close(close_mode::broken);
    EXPECT_EQ(StrmGetInd(connection), stream_indicator::closed);
    EXPECT_EQ(read_tags(connection), hex("0102"));
    EXPECT_EQ(try_receive(connection), closed);
    EXPECT_THAT(take_log(), IsEmpty());
    EXPECT_THAT(link.take_indicators(), IsEmpty());

    // The library's own end still cuts the reading short.
    link.deliver(data_packet(hex("0103"), ends));
    // The message just delivered is still unread, and the abort hides it.
    connection.close(close_mode::abort);
    EXPECT_EQ(try_receive(connection), closed);
}

TEST_F(LinkLoss, ASkipMeetsTheEndOnlyBehindWhatArrived) {
    auto [connection, link] = streams.connect();
    link.deliver(data_packet(hex("0101")));
    link.deliver(data_packet(hex("0102"), ends));
    link.deliver(data_packet(hex("0103")));
    link.fail(10054);
    // Takes the whole first message, 01 and 02, although the link is already down. The unfinished
    // 03 stays readable.
    EXPECT_EQ(connection.skip_message(skip_mode::unread_message), ok);
    EXPECT_EQ(read_tags(connection), hex("03"));
    // Nothing is left to skip, so the end of the link is the answer.
    EXPECT_EQ(connection.skip_message(skip_mode::current_message), closed);
}

// Every reader answers as after the end of the reading, whatever is left in the current packet and the queue.
void expect_every_reader_cut_short(c_strm_sconn& connection) {
    EXPECT_EQ(try_receive(connection), closed);
    // The direct view into the packet must be empty too, or a caller could read on past the abort.
    EXPECT_TRUE(connection.unread_in_place().empty());
    EXPECT_FALSE(connection.message_ready());
    EXPECT_FALSE(connection.at_message_end());
    EXPECT_EQ(connection.skip_message(skip_mode::current_message), closed);
}

TEST_F(LinkLoss, TheLibrarysOwnEndCutsTheReadingShortAtOnce) {
    auto [connection, link] = streams.connect();
    link.deliver(data_packet(hex("0101 0102"), ends));
    link.deliver(data_packet(hex("0103"), ends));
    // Leaves 02 inside the current packet and 03 in the queue, so the abort has to hide both.
    ASSERT_EQ(try_receive(connection), ok);
    connection.close(close_mode::abort);
    expect_every_reader_cut_short(connection);
    EXPECT_FALSE(StrmCheckPeerAlive(connection));
}

// A disconnect closes quietly and reads on; an abort behind it cuts the reading short, also inside a packet.
TEST_F(LinkLoss, AnAbortBehindAQuietCloseCutsTheReadingShort) {
    auto [connection, link] = streams.connect();
    link.deliver(data_packet(hex("0101 0102 0103"), ends));
    ASSERT_EQ(try_receive(connection), ok);
    connection.close(close_mode::quiet);
    // The quiet close still lets 02 be read; only the abort after it hides 03.
    ASSERT_EQ(try_receive(connection), ok);
    connection.close(close_mode::abort);
    expect_every_reader_cut_short(connection);
}

TEST_F(LinkLoss, ACancelStillHidesWhatCameBeforeItsAcknowledgement) {
    for (const bool acknowledged : {true, false}) {
        auto [connection, link] = streams.connect();
        ASSERT_TRUE(connection.cancel());
        // Sent before the acknowledgement, so it must not be read in either case.
        link.deliver(data_packet(hex("0101"), ends));
        if (acknowledged) link.deliver(data_packet(hex("0102"), ends | packet_flag::cancel_acknowledged));
        link.fail(10054);
        if (acknowledged) {
            // The acknowledgement is reported once, before the end. Without it the reader meets
            // the end directly.
            EXPECT_EQ(try_receive(connection), cancelled);
        }
        EXPECT_EQ(try_receive(connection), closed) << acknowledged;
    }
}

// Over shared memory the packets that the peer posted before it died are handed over only when the request services
// the connection.
TEST_F(LinkLoss, ATransportIsServicedOnceMoreBeforeItsEndIsBelieved) {
    auto [connection, link] = streams.connect({}, link_protocol::shared_memory);
    link.peer_alive = false;
    // The dead peer is not yet given up at the first check, although the indicator already says
    // `closed`.
    EXPECT_TRUE(StrmCheckPeerAlive(connection));
    EXPECT_EQ(StrmGetInd(connection), stream_indicator::closed);
    // Hands over one last packet when the connection is serviced, and only once. The reader must
    // get 01 before it meets the end.
    link.on_service = [&link = link] {
        link.on_service = nullptr;
        link.deliver(data_packet(hex("0101"), ends));
    };
    EXPECT_EQ(read_tags(connection), hex("01"));
    EXPECT_EQ(try_receive(connection), closed);
}

TEST_F(LinkLoss, EndsADrain) {
    auto [connection, link] = streams.connect();
    connection.close(close_mode::quiet);
    link.deliver(data_packet(hex("0101 0102"), ends));
    link.on_wait = [] { return false; };
    // The wait gives up and the link has not ended, so the drain is not complete.
    EXPECT_FALSE(StrmDrain(connection));

    // The link ends during the wait, and that is enough to complete the drain.
    link.on_wait = [&link = link] {
        link.fail(10054);
        return true;
    };
    EXPECT_TRUE(StrmDrain(connection));
}

}  // namespace
}  // namespace qv::test
