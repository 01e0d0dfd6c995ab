/*
 * Checks compressed packets against zlib itself, which plays the server with one deflate and one
 * inflate stream. The tests send runs of items or deliver packets, and the peer's streams must
 * stay in step with those of the connection: a deflated packet builds on the ones before it, so a
 * restart on one side alone spoils what follows. Restarts come at a plain packet that reaches the
 * threshold, and after a cancel. The sizes count a packet header of 4 bytes, so a packet of 1460
 * carries 1456 bytes of items.
 */
#define ZLIB_CONST
#include <zlib.h>

#include <random>

#include "streams/streams_fixture.h"

namespace qv::test {
namespace {

using enum stream_result;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr PacketFlags deflated{packet_flag::deflated};

// The server's two streams, straight from zlib.
class ZlibPeer {
public:
    explicit ZlibPeer(size_t threshold = 120) : threshold_{threshold} {
        // These settings have to match those of the client, because a test compares whole deflated
        // packets byte for byte. The inflater needs a window at least as large as the one used for
        // deflating, here 12 bits or 4096 bytes.
        deflateInit2(&deflater_, 9, Z_DEFLATED, 12, 5, Z_DEFAULT_STRATEGY);
        inflateInit2(&inflater_, 12);
    }
    // The state inside zlib points back at its z_stream, so a copy could not be used, and both
    // objects would end the same state.
    ZlibPeer(const ZlibPeer&) = delete;
    ZlibPeer& operator=(const ZlibPeer&) = delete;
    ~ZlibPeer() {
        deflateEnd(&deflater_);
        inflateEnd(&inflater_);
    }

    // Calls build on each other: the same items given twice come out as different bytes, because
    // the second packet can refer back to the first.
    Packet packet(Bytes items, PacketFlags flags) {
        return data_packet(run(deflate, deflater_, items), flags | deflated);
    }

    // The items that the client's packets carry.
    ByteString read(const std::vector<Packet>& packets) {
        ByteString items;
        for (const Packet& packet : packets) {
            ByteString body = body_of(packet);
            if (strm_pkt_flags(packet.data()).has(deflated)) {
                body = run(inflate, inflater_, body);
            } else if (packet.size() >= threshold_) {
                // A packet that was long enough to deflate but came plain marks the place where
                // the client starts its stream over. A shorter one never went through the stream
                // and leaves it as it is.
                inflateReset(&inflater_);
            }
            items.insert(items.end(), body.begin(), body.end());
        }
        return items;
    }

private:
    static ByteString run(int (*step)(z_stream*, int), z_stream& stream, Bytes input) {
        // One MiB is far more than any test puts through a packet, so a single step has room for
        // all its output.
        ByteString output(1 << 20);
        // The input is read-only, and zlib takes a const pointer only because ZLIB_CONST is
        // defined before its header is included.
        stream.next_in = input.data();
        stream.avail_in = static_cast<uInt>(input.size());
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        // A partial flush brings out all that belongs to this packet, yet keeps the history for
        // the next one.
        EXPECT_EQ(step(&stream, Z_PARTIAL_FLUSH), Z_OK);
        output.resize(output.size() - stream.avail_out);
        return output;
    }

    size_t threshold_;
    z_stream deflater_{};
    z_stream inflater_{};
};

ByteString operator+(ByteString left, const ByteString& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

ByteString flags_of(const std::vector<Packet>& packets) {
    ByteString flags;
    // The flags are the second byte of the header. In the values expected below, 01 ends the
    // message, 20 is scrambled and 40 is deflated.
    for (const Packet& packet : packets) flags.push_back(packet[1]);
    return flags;
}

class Compression : public StreamsTest {
protected:
    MemoryConnection connect(uint16_t threshold = 0, uint16_t packet_size = 1460) {
        return streams.connect(
            {.packet_size = packet_size, .flags = app_connect_flag::compression, .compression_threshold = threshold});
    }

    // `size` bytes that are a raw run with its item, drawn from so many different values.
    ByteString run_of(size_t size, unsigned values) {
        // The size must be at least 4, for the item of one length byte and three data bytes. Its
        // last two bytes give the number of raw bytes behind it, 1396 for a size of 1400. With 2
        // values a run deflates well, with 256 hardly at all.
        ByteString bytes(size);
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random() % values);
        ByteWriter{bytes}.u8(3).u8(raw_run_tag).le_u16(static_cast<uint16_t>(size - 4));
        return bytes;
    }

    // Sends a run as one packet, completing pending puts as they get in the way.
    static void send(MemoryConnection to, const ByteString& run, PacketFlags flags = {}) {
        uint8_t* data = nullptr;
        const scrambling scramble{flags.has(packet_flag::scrambled)};
        ASSERT_EQ(to.connection.reserve_item(3, data, packet_type::data, scramble), ok);
        ASSERT_NE(to.connection.reserve_raw(run.size() - 4), nullptr);
        // The pointer is to the data of the item, one byte behind its length. The run has that
        // length byte too, so the copy starts one earlier, and it goes on into the raw bytes that
        // were reserved right behind the item.
        std::ranges::copy(run, data - 1);

        // Both calls may answer out_of_room, and the same one is then called again once a put has
        // completed.
        const auto finish = flags.has(ends) ? &c_strm_sconn::end_message : &c_strm_sconn::flush;
        stream_result result = (to.connection.*finish)();
        while (result == out_of_room && to.link.complete_put()) result = (to.connection.*finish)();
        ASSERT_EQ(result, ok);
    }

    // The bodies of the packets that are waiting.
    static ByteString read_all(c_strm_sconn& connection) {
        ByteString bodies;
        for (PacketInfo info; connection.get_packet(info) == ok;) {
            const Bytes body = *connection.receive_raw(info.unread.size());
            bodies.insert(bodies.end(), body.begin(), body.end());
        }
        return bodies;
    }

    // Has the default seed, so a test draws the same data each time it runs.
    std::mt19937 random;
};

TEST_F(Compression, DeflatesFromTheThresholdOnInOneContinuousStream) {
    // A threshold of 0 stands for the default of 120. With the header, 116 bytes make exactly 120
    // and 115 make 119.
    const MemoryConnection to = connect();
    const ByteString below = run_of(115, 2);
    const ByteString at = run_of(116, 2);
    for (const ByteString& run : {at, below, at}) send(to, run, ends);

    ZlibPeer same_settings;
    // Made ahead of the matcher, because the order in which arguments are evaluated is open and
    // the deflater has to see this run first. The third packet then continues the stream past the
    // plain one in between.
    const Packet first = same_settings.packet(at, ends);
    EXPECT_THAT(to.link.take_sent(), ElementsAre(first, data_packet(below, ends), same_settings.packet(at, ends)));
}

TEST_F(Compression, HoldsOutputBackUntilThePacketIsWorthSending) {
    const MemoryConnection to = connect();
    const ByteString small_output = run_of(1400, 2);
    const ByteString tail = run_of(10, 2);
    // With two values the 1400 bytes deflate to a small part of a packet, so the flush succeeds
    // but sends nothing.
    send(to, small_output);
    EXPECT_THAT(to.link.take_sent(), IsEmpty());
    // Ten bytes alone would be below the threshold. Here they join the output that is held and
    // leave in the same deflated packet.
    send(to, tail, ends);

    // A message can also end in a packet with nothing in it.
    send(to, small_output);
    ASSERT_EQ(to.connection.end_message(), ok);
    send(to, small_output, ends);

    const std::vector<Packet> sent = to.link.take_sent();
    EXPECT_EQ(flags_of(sent), hex("41 41 41"));
    EXPECT_EQ(ZlibPeer{}.read(sent), small_output + tail + small_output + small_output);
}

TEST_F(Compression, OnlyTheSecondOfTwoPacketsEndsTheMessageEvenAfterARefusal) {
    // With 128 values the second run shrinks a little, but not enough to share a packet with the
    // held output. With 256 it does not shrink and goes out plain, as 21 instead of 61.
    for (const unsigned values : {128, 256}) {
        const MemoryConnection to = connect();
        to.link.put_answer = transport_result::pending;
        // An empty message whose put stays pending, so that the sends below can run out of room
        // and have to repeat their last call.
        ASSERT_EQ(to.connection.end_message(), ok);
        const ByteString held = run_of(1400, 4);
        const ByteString bulky = run_of(1456, values);
        send(to, held);
        send(to, bulky, ends | packet_flag::scrambled);

        const std::vector<Packet> sent = to.link.take_sent();
        // The empty message is 01. The held output leaves as 60: scrambled like the run that
        // pushed it out, but without the end, which would cut the message short.
        EXPECT_EQ(flags_of(sent), hex(values == 256 ? "01 60 21" : "01 60 61"));
        EXPECT_EQ(ZlibPeer{}.read(sent), held + bulky);
    }
}

TEST_F(Compression, StaysInStepWithThePeerWhateverTheDataAndTheThreshold) {
    for (const uint16_t threshold : {4, 120, 300}) {
        const MemoryConnection to = connect(threshold, 300);
        to.link.put_answer = transport_result::pending;
        ByteString all;
        for (int packet = 1; packet <= 1000; ++packet) {
            // Half of the runs fill the packet or nearly so, with 294 to 296 bytes of the 296
            // possible. The others have 4 to 293.
            const size_t size = random() % 2 == 0 ? 296 - random() % 3 : 4 + random() % 290;
            // The shift is 0, 4 or 8, which gives 1, 16 or 256 different values: data that shrinks
            // to almost nothing, to about half, or not at all.
            const ByteString run = run_of(size, 1U << (random() % 3 * 4));
            send(to, run, packet % 10 == 0 ? ends : PacketFlags{});
            all = std::move(all) + run;
        }
        // Run 1000 ended a message, so no output is held back by now.
        const std::vector<Packet> sent = to.link.take_sent();
        EXPECT_THAT(sent, testing::Each(testing::SizeIs(testing::Le(300))));
        EXPECT_TRUE(ZlibPeer{threshold}.read(sent) == all) << threshold;
    }
}

TEST_F(Compression, CutsInflatedDataBetweenItems) {
    auto [connection, link] = connect();
    // Two items of 201 bytes, each with its length byte, are 404 bytes, and the four behind them
    // make 408.
    const ByteString short_items = ByteString(2 * 202, 201) + hex("FCC3 01C3");
    const ByteString items = short_items + run_of(1456, 2) + run_of(1000, 2) + short_items + short_items;
    ZlibPeer peer;
    ASSERT_TRUE(link.deliver(peer.packet(items, ends | packet_flag::scrambled)));

    ByteString read;
    std::vector<std::pair<size_t, bool>> packets;
    for (PacketInfo info; connection.get_packet(info) == ok && connection.receive_raw(info.unread.size());) {
        packets.emplace_back(info.unread.size(), info.flags.has(ends));
        read.insert(read.end(), info.unread.begin(), info.unread.end());
    }
    EXPECT_EQ(read, items);
    // The 3680 bytes are cut where the next item would go beyond 1456: 408 + 1456 is too much,
    // 1000 + 408 = 1408 fits, and another 408 does not. Only the last part carries the end, or the
    // reader would stop early.
    EXPECT_EQ(packets, (decltype(packets){{408, false}, {1456, false}, {1408, false}, {408, true}}));
}

TEST_F(Compression, InflatesABufferFromBeforeThePacketSizeWasRaised) {
    auto [connection, link] = connect(0, 4000);
    const ByteString items = run_of(3996, 2);
    const Packet packet = ZlibPeer{}.packet(items, ends);
    // Comes from the pool of the client and not from that of the connection, which now has packets
    // of 4000. The deflated packet is small enough for it, but the 3996 bytes that come out need a
    // larger buffer.
    PacketBuffer old = client().pools().default_pool().get_buffer(buffer_storage::heap);
    old->finish_packet(std::ranges::copy(packet, old->header()).out);
    ASSERT_TRUE(connection.on_packet(std::move(old)));
    EXPECT_EQ(read_all(connection), items);
}

TEST_F(Compression, TheInflateStreamRestartsAtALongPlainPacket) {
    auto [connection, link] = connect();
    const ByteString below = run_of(115, 2);
    const ByteString at = run_of(116, 2);
    ZlibPeer peer;
    link.deliver(peer.packet(at, {}));
    // Plain but only 119 bytes, so the peer's next packet goes on with the old stream. The plain
    // packet of 120 further down ends that stream, and after it only a new ZlibPeer is understood.
    link.deliver(data_packet(below));
    link.deliver(peer.packet(at, {}));
    link.deliver(data_packet(at));
    link.deliver(ZlibPeer{}.packet(at, ends));
    EXPECT_EQ(read_all(connection), at + below + at + at + at);
}

TEST_F(Compression, BothStreamsRestartAfterACancel) {
    const MemoryConnection to = connect();
    const ByteString run = run_of(500, 2);
    to.link.deliver(ZlibPeer{}.packet(run, {}));
    // Neither direction has ended its message, so both streams have a history when the cancel
    // comes.
    send(to, run);
    ASSERT_TRUE(to.connection.cancel());
    to.link.deliver(data_packet({}, ends | packet_flag::cancel_acknowledged));
    ASSERT_EQ(try_receive(to.connection), cancelled);
    // Drops what was sent up to the cancel, so that the new peer reads the next request alone.
    to.link.take_sent();

    send(to, run, ends);
    // A new ZlibPeer knows no history, so this fails if held output or the old window survives the
    // cancel.
    EXPECT_EQ(ZlibPeer{}.read(to.link.take_sent()), run);
    to.link.deliver(ZlibPeer{}.packet(run, ends));
    EXPECT_EQ(read_all(to.connection), run);
}

TEST_F(Compression, DataThatCannotBeMadeIntoPacketsFailsTheConnection) {
    // The second value tells whether the log names inflating as the cause. The first body is no
    // deflate data. The next two inflate, but to a run that 1456 bytes cannot hold, once with a
    // good item in front. The last is refused without that message.
    const std::vector<std::pair<Packet, bool>> cases{
        {data_packet(hex("DEADBEEF"), deflated), true},
        {ZlibPeer{}.packet(run_of(1457, 2), ends), true},
        {ZlibPeer{}.packet(hex("0101") + run_of(5000, 1), ends), true},
        {make_packet(packet_type::tds_data, deflated, body_of(ZlibPeer{}.packet(hex("0101"), {}))), false},
    };
    for (const auto& [packet, explained] : cases) {
        auto [connection, link] = connect();
        // Empties the log, so that its first line is about the packet.
        take_log();
        EXPECT_FALSE(link.deliver(packet));
        EXPECT_EQ(take_log().at(0) == line(msg::packet_inflate_failed), explained);
        EXPECT_EQ(StrmGetInd(connection), stream_indicator::error);
        // Not even what came out of the packet before the failure is read.
        EXPECT_EQ(try_receive(connection), closed);
    }
}

}  // namespace
}  // namespace qv::test
