/*
 * Checks how quiet connections are kept alive and how silent or dead peers are dropped, with the
 * test driving both the clock and the polls. A connection gets its time-out and is put under
 * watch, the clock is moved forward, StrmPoll does one run, and the MemoryLink then shows what was
 * sent or indicated. The memory network has no thread, so a run takes place only when a test
 * polls. What a link or the log hands out is emptied by the asking, so an expectation covers only
 * what came since the last look.
 */
#include <future>

#include "streams/streams_fixture.h"
#include "utils/os/clock.h"

namespace qv::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const Packet liveness_packet = hex("1A000004");

class Liveness : public StreamsTest {
protected:
    MemoryConnection connect(int16_t timeout, link_protocol protocol = link_protocol::tcpip) {
        const MemoryConnection made = streams.connect({}, protocol);
        StrmSetLivenessTimeout(made.connection, timeout);
        StrmStartLiveness(made.connection);
        // Lines logged while connecting are thrown away, so that a test sees only what its own
        // polls log.
        take_log();
        return made;
    }

    void poll_after(uint64_t seconds) {
        // The extra tick takes the clock past the given time, not just up to it: 5 moves it by
        // 5128 ms, and 0 still moves it by 128 ms.
        tick_clock_advance(seconds * 1000 + tick_ms);
        StrmPoll(client());
    }

    // How many of the connections have sent something.
    size_t senders() {
        // Counting empties each link, so the next call counts only connections that have sent
        // again since.
        return std::ranges::count_if(streams.network.links, [](MemoryLink& link) { return !link.take_sent().empty(); });
    }

    static constexpr uint64_t tick_ms = 128;
};

// The time-outs are long, so that the time which a test really takes makes no difference.

TEST_F(Liveness, FillsSilenceAndDropsAPeerThatStaysSilent) {
    auto [connection, link] = connect(6000);
    poll_after(1500);
    EXPECT_THAT(StrmGetPollTimeout(client()),
                testing::Optional(testing::AllOf(testing::Gt(300'000), testing::Le(500'000))));
    ASSERT_EQ(connection.end_message(), stream_result::ok);
    link.take_sent();
    // Connecting is 3000 s ago by now, but the message went out only 1500 s ago, and it is the
    // last send that counts.
    poll_after(1500);
    EXPECT_THAT(link.take_sent(), IsEmpty());

    link.deliver(liveness_packet);
    poll_after(2500);
    poll_after(2500);
    EXPECT_THAT(link.take_sent(), ElementsAre(liveness_packet, liveness_packet));
    EXPECT_THAT(link.take_indicators(), IsEmpty());

    // The peer was last heard 7500 s ago, which is beyond 6000. At the poll before it was 5000 s,
    // and the connection was kept.
    poll_after(2500);
    EXPECT_THAT(take_log(), ElementsAre(line(msg::liveness_timed_out, 6000)));
    EXPECT_THAT(link.take_indicators(), ElementsAre(stream_indicator::closed));
    EXPECT_EQ(StrmGetInd(connection), stream_indicator::closed);
    EXPECT_EQ(StrmGetPollTimeout(client()), std::nullopt);
}

TEST_F(Liveness, GivesThePeerAFreshChanceAfterThisProcessStalled) {
    auto [connection, link] = connect(6000);
    // A single poll finds 20000 s of silence, more than three time-outs, and still sends a packet
    // instead of dropping the connection.
    poll_after(20000);
    poll_after(2500);
    EXPECT_THAT(link.take_sent(), ElementsAre(liveness_packet, liveness_packet));
    EXPECT_FALSE(connection.is_closed());
}

TEST_F(Liveness, IsOffWithoutATimeOut) {
    auto [connection, link] = connect(0);
    poll_after(100000);
    EXPECT_THAT(link.take_sent(), IsEmpty());
    EXPECT_EQ(StrmGetPollTimeout(client()), std::nullopt);
}

TEST_F(Liveness, DoesNotWaitBehindARequestThatIsStuckInASend) {
    const MemoryConnection stuck = connect(6000);
    const MemoryConnection other = connect(6000);
    // The hook runs inside end_message, and get() holds that send up until the poll on the other
    // thread is done. A poll that waited for the stuck connection would hang the test.
    stuck.link.on_put = [&](const Packet&) { std::async(std::launch::async, [&] { poll_after(2500); }).get(); };
    EXPECT_EQ(stuck.connection.end_message(), stream_result::ok);
    EXPECT_THAT(stuck.link.take_sent(), ElementsAre(hex("18010004")));
    EXPECT_THAT(other.link.take_sent(), ElementsAre(liveness_packet));
}

TEST_F(Liveness, WatchesThePeerProcessOverSharedMemory) {
    const MemoryConnection polled = connect(6000, link_protocol::shared_memory);
    const MemoryConnection waited_on = connect(6000, link_protocol::shared_memory);
    poll_after(20000);
    EXPECT_EQ(senders(), 0);

    polled.link.peer_alive = waited_on.link.peer_alive = false;
    // The first check after the death still answers true and the second false. It logs its line
    // before the poll finds the other connection, hence the order expected below.
    EXPECT_TRUE(StrmCheckPeerAlive(waited_on.connection));
    EXPECT_FALSE(StrmCheckPeerAlive(waited_on.connection));
    poll_after(5);
    EXPECT_THAT(take_log(), ElementsAre("2:" + line(msg::peer_process_gone), line(msg::peer_process_gone)));
    EXPECT_THAT(polled.link.take_indicators(), ElementsAre(stream_indicator::closed));
}

TEST_F(Liveness, TheHostMayReleaseConnectionsWhenOneIsDropped) {
    const MemoryConnection dropped = connect(6000, link_protocol::shared_memory);
    const MemoryConnection next = connect(6000);
    const MemoryConnection last = connect(6000);
    dropped.link.peer_alive = false;
    // This runs in the middle of the poll and aborts both the connection being dropped and the one
    // behind it. The run must still reach the last one.
    dropped.link.on_dropped = [&] {
        StrmAbort(dropped.connection);
        StrmAbort(next.connection);
    };
    poll_after(2500);
    EXPECT_THAT(last.link.take_sent(), ElementsAre(liveness_packet));
    poll_after(0);
    EXPECT_TRUE(dropped.link.destroyed && next.link.destroyed);
}

TEST_F(Liveness, TheHostMayWaitForAThreadThatReleasesTheDroppedConnection) {
    const MemoryConnection dropped = connect(6000, link_protocol::shared_memory);
    dropped.link.peer_alive = false;
    dropped.link.on_dropped = [&] {
        // The abort comes from another thread while the poll waits in this hook, so a lock held by
        // the poll and needed by the abort would hang here. The transport must outlive the hook
        // and goes in a later poll.
        std::async(std::launch::async, [&] {
            StrmAbort(dropped.connection);
            StrmCheckWork(client());
        }).get();
        EXPECT_FALSE(dropped.link.destroyed);
    };
    poll_after(5);
    poll_after(0);
    EXPECT_TRUE(dropped.link.destroyed);
}

TEST_F(Liveness, AConnectionMadeDuringARunTakesNobodysTurn) {
    // Nine connections and end_of_batch fill the first batch of ten, so the second run begins with
    // resumed_at.
    for (int count = 0; count < 9; ++count) connect(6000);
    const MemoryConnection end_of_batch = connect(6000);
    const MemoryConnection resumed_at = connect(6000);
    connect(6000);
    poll_after(2500);
    ASSERT_EQ(senders(), 10);

    // Past the newcomer and round to where the first run stopped.
    resumed_at.link.on_put = [&](const Packet&) { streams.open(); };
    end_of_batch.connection.set_liveness_timeout(1);
    poll_after(5);
    EXPECT_TRUE(end_of_batch.connection.is_closed());
}

TEST_F(Liveness, ManyConnectionsTakeTurnsInBatches) {
    for (int count = 0; count < 25; ++count) connect(6000);
    poll_after(2500);
    EXPECT_EQ(senders(), 10);
    poll_after(5);
    EXPECT_EQ(senders(), 10);
    poll_after(5);
    EXPECT_EQ(senders(), 5);
}

TEST_F(Liveness, WarnsOnceWhenFiveRunsInARowTakeTooLong) {
    for (int count = 0; count < 70; ++count) {
        // Ten sends of 256 ms make a run last 2.56 s on the test's clock.
        connect(6000).link.on_put = [](const Packet&) { tick_clock_advance(2 * tick_ms); };
    }
    tick_clock_advance(2'500'000);
    for (int run = 0; run < 4; ++run) poll_after(5);
    EXPECT_THAT(take_log(), IsEmpty());
    poll_after(5);
    EXPECT_THAT(take_log(),
                ElementsAre("all:" + line(msg::liveness_overloaded), "all:" + line(msg::liveness_overload_advice)));
    // The time spent sending counts towards the next run, so 4 s are enough here. Six runs of ten
    // give the 60 senders below.
    poll_after(4);
    EXPECT_THAT(take_log(), IsEmpty());
    EXPECT_EQ(senders(), 60);
}

TEST(LivenessPace, SpreadsTheConnectionsOverTheInterval) {
    struct Case {
        size_t connections;
        int16_t timeout;
        double period;
        size_t batch;
    };
    // For example, 1000 connections in batches of 62 need 17 runs, which at 2 s each is 34 s, well
    // inside the time-out of 120 s.
    for (const Case& with : {Case{0, 120, 5, 10}, Case{100, 120, 5, 15}, Case{1000, 120, 2, 62},
                             Case{2000, 120, 2, 125}, Case{300, 60, 3.33, 62}, Case{20, 2, 2.5, 62}}) {
        const LivenessPace pace = liveness_pace(with.connections, with.timeout);
        EXPECT_NEAR(pace.period_seconds, with.period, 0.01) << with.connections;
        EXPECT_EQ(pace.batch, with.batch) << with.connections;
    }
}

}  // namespace
}  // namespace qv::test
