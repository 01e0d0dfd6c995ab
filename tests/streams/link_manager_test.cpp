/*
 * Checks the upkeep of connections: what a poll, a check for work and a shutdown do to those that
 * are new, aborted, dropped or idle. An aborted connection is not destroyed on the spot; a later
 * poll or check for work reaps it, once its transport has let go and is no longer in a call of its
 * own. The simulated link can still be asked after its transport is gone, so tests read its
 * counters and its destroyed mark afterwards. The last test runs requests, polls, cancels and late
 * completions on separate threads.
 */
#include <future>
#include <thread>

#include "streams/streams_fixture.h"
#include "support/leaks.h"

namespace qv::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using Host = StreamsTest;

TEST_F(Host, MustSupplyEveryCallback) {
    // One missing callback is enough for no client to be made.
    EXPECT_EQ(MemoryStreams{[](StrmClientSetup& setup) { setup.host.log_enabled = nullptr; }}.client, nullptr);
}

TEST_F(Host, GetsWholeLinesAndNoDebugLinesWhileLoggingIsOff) {
    strm_log_msg(nullptr, msg::link_started, std::string(300, 'x'));
    // The line is cut to 256 characters, 4 + 250 + 2. The cut takes from the text and leaves the
    // line end whole.
    EXPECT_THAT(take_log(), ElementsAre("The " + std::string(250, 'x') + "\r\n"));

    logging_on = false;
    // With logging off, the debug message goes nowhere, while the ordinary one still arrives.
    strm_debug_message({streams.network}, nullptr, msg::link_started, "A");
    strm_log_message({streams.network}, nullptr, msg::link_started, "B");
    logging_on = true;
    EXPECT_THAT(streams.network.events, ElementsAre("The B link has started\n"));
}

using LinkManager = StreamsTest;

TEST_F(LinkManager, ThePollStartsEachNewConnectionOnce) {
    const MemoryConnection kept = streams.open();
    const MemoryConnection given_up = streams.open();
    EXPECT_EQ(streams.network.wakes, 2);
    // Keeps the aborted connection from being reaped, so that both polls meet it and still must
    // not start it.
    given_up.link.lingers = true;
    StrmAbort(given_up.connection);
    StrmPoll(client());
    StrmPoll(client());
    EXPECT_EQ(kept.link.receives, 1);
    EXPECT_EQ(given_up.link.receives, 0);
}

TEST_F(LinkManager, APortThatIsDueIsTickedWithoutDelay) {
    streams.open();
    // No value means that nothing is due and a wait needs no limit, while 0 means that a port is
    // due now.
    EXPECT_EQ(StrmGetPollTimeout(client()), std::nullopt);
    MemoryProtocol& tcp = streams.network.protocols[link_protocol::tcpip];
    tcp.next_timeout = 0;
    EXPECT_EQ(StrmGetPollTimeout(client()), 0);
    StrmPoll(client());
    EXPECT_EQ(tcp.ticks, 1);
}

TEST_F(LinkManager, ReapsInBatchesAndOnlyWhatTheTransportHasLetGo) {
    const MemoryConnection lingering = streams.open();
    lingering.link.lingers = true;
    StrmAbort(lingering.connection);
    for (int count = 0; count < 150; ++count) StrmAbort(streams.open().connection);

    StrmPoll(client());
    // One poll takes 101 of the 150 and the next one the other 49, so a single poll has a bounded
    // amount to do. The lingering connection was the first to be aborted, but both polls pass over
    // it.
    EXPECT_EQ(detached, 101);
    StrmPoll(client());
    EXPECT_EQ(detached, 150);
    lingering.link.lingers = false;
    StrmPoll(client());
    EXPECT_TRUE(lingering.link.destroyed);
}

TEST_F(LinkManager, ReapsAConnectionWhoseServerNeverEndedTheLink) {
    auto [connection, link] = streams.connect();
    StrmDisconnect(connection);
    // The link has not reported its end, and the poll after the disconnect destroys it all the
    // same.
    StrmPoll(client());
    EXPECT_TRUE(link.destroyed);
}

TEST_F(LinkManager, SparesAConnectionThatItsTransportIsStillCalling) {
    const MemoryConnection lost = streams.connect();
    lost.connection.set_state(sconn_state::closing);
    // Runs inside the call to fail, to which the transport still has to return. Aborting and
    // checking for work here must leave it alone, and the check after fail has returned removes
    // it.
    lost.link.on_dropped = [&] {
        StrmAbort(lost.connection);
        StrmCheckWork(client());
        EXPECT_FALSE(lost.link.destroyed);
    };
    lost.link.fail(10054);
    EXPECT_TRUE(StrmCheckWork(client()));
    EXPECT_TRUE(lost.link.destroyed);
}

TEST_F(LinkManager, ReleasesIdleBuffersWithoutWaitingForTheLists) {
    const MemoryConnection idle = streams.connect({}, link_protocol::shared_memory);
    const c_strm_buffer_pool& own_pool = idle.connection.transport().pool();
    ASSERT_GT(own_pool.free_count(buffer_storage::heap), 0);

    // The lists are locked while a transport is asked.
    idle.link.on_check_work = [&] {
        // This thread waits here for the other one while it holds the lists. If the inner call
        // needed them too, both would wait for ever. It has to answer that there was work, without
        // them.
        EXPECT_TRUE(std::async(std::launch::async, StrmCheckWork, std::ref(client())).get());
    };
    StrmCheckWork(client());
    EXPECT_EQ(own_pool.free_count(buffer_storage::heap), 0);
}

TEST_F(LinkManager, ShutsDownQuietlyAndClosesEachTransportOnce) {
    const MemoryConnection active = streams.connect();
    const MemoryConnection closed = streams.connect();
    // The transport reports a failure in the middle of being closed, and that must not reach the
    // application as an indicator.
    active.link.on_close = [&] { active.link.fail(10054); };
    // This one is closed and aborted before the shutdown but not let go, so the shutdown meets it
    // again and must not close it a second time.
    closed.link.lingers = true;
    closed.connection.close(close_mode::quiet);
    StrmAbort(closed.connection);

    StrmDestroyClient(std::move(streams.client));
    EXPECT_EQ(streams.network.events.back(), "stop TCPIP");
    EXPECT_EQ(detached, 2);
    EXPECT_EQ(active.link.closes, 1);
    EXPECT_EQ(closed.link.closes, 1);
    EXPECT_THAT(active.link.take_indicators(), IsEmpty());
    EXPECT_EQ(strm_message_source(), nullptr);
}

TEST_F(LinkManager, AConnectionClosedTwiceLetsGoOfItsLogOnce) {
    Ref<DebugLogClient> log = debug_log_client_new();
    auto [connection, link] = streams.open(link_protocol::tcpip, log.get());
    EXPECT_EQ(connection.log().get(), log.get());
    connection.close(close_mode::quiet);
    // Both calls come to the point where the log is released. The connection can still be asked
    // afterwards, because no poll has reaped it yet.
    StrmAbort(connection);
    EXPECT_EQ(connection.log().get(), nullptr);

    // Only when the connection released its reference once is ours the last.
    const int64_t live_blocks = qv_checked_state.live_blocks;
    log.reset();
    EXPECT_LT(qv_checked_state.live_blocks, live_blocks);
}

TEST(StreamsClient, LeavesNothingBehindWhateverItsConnectionsHeld) {
    // Declared before the streams, so that it compares after they are gone.
    const LeakCheck leaks{&qv_checked_state};
    MemoryStreams streams;
    for (const link_protocol protocol : {link_protocol::tcpip, link_protocol::shared_memory}) {
        auto [connection, link] =
            streams.connect({.packet_size = 4000, .flags = app_connect_flag::compression}, protocol);
        // Leaves something of each kind behind: an unread item in the first packet, a whole second
        // packet, a put that does not complete and a message that found no room.
        link.put_answer = transport_result::pending;
        link.deliver(data_packet(hex("0101 0102")));
        link.deliver(data_packet(hex("0103")));
        EXPECT_EQ(try_receive(connection), stream_result::ok);
        EXPECT_EQ(connection.end_message(), stream_result::ok);
        EXPECT_EQ(connection.end_message(), stream_result::out_of_room);
    }
}

// Answers each request with its own items from another thread, and completes every put late.
class EchoServer {
public:
    explicit EchoServer(MemoryLink& link) : link_{link} {
        // Both settings come before the thread, which starts to serve at once. With waits_block a
        // wait really sleeps, so a missing signal is not covered up by trying again.
        link.put_answer = transport_result::pending;
        link.waits_block = true;
        thread_ = std::jthread{[this](const std::stop_token& stop) {
            while (!stop.stop_requested()) serve();
        }};
    }

private:
    void serve() {
        link_.complete_put();
        for (const Packet& packet : link_.take_sent()) {
            // A cancel is answered by an empty packet that ends the message. Other packets go back
            // as they came, so the reply has the items and the end of the request.
            const bool cancel = strm_pkt_type(packet.data()) == packet_type::cancel;
            link_.deliver(cancel ? data_packet({}, ends | packet_flag::cancel_acknowledged) : packet);
        }
        std::this_thread::yield();
    }

    MemoryLink& link_;
    // Its destructor asks for the stop and joins, so no call to the link is under way once the
    // server is gone.
    std::jthread thread_;
};

// Repeats a step that has to wait for the other side and returns the first different answer, be it
// a failure or a cancel. There is no deadline, so a signal that comes between the step and the
// wait must not be forgotten.
template <class Step>
stream_result patiently(c_strm_sconn& connection, Step step) {
    stream_result result = step();
    while (result == stream_result::out_of_room || result == stream_result::nothing_received) {
        EXPECT_TRUE(connection.notifier().wait(c_strm_notifier::no_deadline));
        result = step();
    }
    return result;
}

// A lost wake-up shows as a hang, and a lost or repeated packet as a wrong item.
TEST_F(LinkManager, RequestsSurviveLateCompletionsCancelsAndPollsFromOtherThreads) {
    // Two items of 200 bytes do not fit in a packet of 300, so a message of four items takes
    // several packets, and puts run into each other.
    const MemoryConnection made = streams.connect({.packet_size = 300});
    c_strm_sconn& connection = made.connection;
    const EchoServer server{made.link};
    const std::jthread controller{[&](const std::stop_token& stop) {
        for (; !stop.stop_requested(); std::this_thread::yield()) StrmPoll(client());
    }};

    constexpr int items = 4;
    for (int round = 0; round < 300; ++round) {
        // Starts over after 256 rounds, but neighbouring rounds differ, so an item left from the
        // round before is noticed.
        const auto mark = static_cast<uint8_t>(round);
        for (int item = 0; item < items; ++item) {
            ASSERT_EQ(patiently(connection, [&] { return put_item(connection, 200, mark); }), stream_result::ok);
        }
        ASSERT_EQ(patiently(connection, [&] { return connection.end_message(); }), stream_result::ok);

        // Every third reply is cancelled, and every other one abandoned halfway.
        const bool cancelling = round % 3 == 0;
        // Tries until the cancel is accepted, while this thread goes on to read, so it can come at
        // different points of the reply. The thread is joined at the end of the round.
        const std::jthread canceller{[&] {
            while (cancelling && !connection.cancel()) std::this_thread::yield();
        }};
        stream_result result = stream_result::ok;
        // Without a cancel, even rounds read all 4 items and odd ones 4 / 2 = 2. With one, reading
        // goes on until something other than ok comes back, which must be the cancel.
        for (int read = 0; result == stream_result::ok && (cancelling || read < items / (1 + round % 2)); ++read) {
            StreamItem item;
            result = patiently(connection, [&] { return connection.receive(item); });
            ASSERT_TRUE(result != stream_result::ok || item.data.front() == mark) << round;
        }
        ASSERT_EQ(result, cancelling ? stream_result::cancelled : stream_result::ok);
        // Drops the rest of a reply that was abandoned, or the next round would read items with
        // the old mark.
        if (!cancelling) static_cast<void>(connection.skip_message(skip_mode::current_message));
    }
}

}  // namespace
}  // namespace qv::test
