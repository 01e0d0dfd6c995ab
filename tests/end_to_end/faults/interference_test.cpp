// Another thread that cancels the call of the moment, or tries to end its SQLCA, while each packet of the routine is on
// its way.
#include <atomic>
#include <thread>

#include "end_to_end/faults/common/link_options.h"
#include "end_to_end/faults/common/relay.h"
#include "end_to_end/faults/common/routine.h"
#include "support/client.h"
#include "support/test_server.h"

namespace qv::test {
namespace {

// When the other thread acts: while the packet waits at the relay, or as soon as it has gone on. After the last packet
// of a reply the call may already be over.
enum class moment : uint8_t { before_packet, after_packet };

Relay::Plan acting(moment when, size_t packet, std::function<void()> action) {
    Relay::Plan plan{.packet = packet};
    (when == moment::before_packet ? plan.before : plan.after) = std::move(action);
    return plan;
}

// A routine that stopped at the first step that did not go as usual, which failed with `code`: the connection
// keeps step with the server, and its work can be committed.
void expect_in_step_after(Client& client, const Routine& routine, int round, int32_t code) {
    const size_t failed = routine.first_failure();
    EXPECT_TRUE(routine.rows_are_right()) << routine.summary();
    if (failed == Routine::step_count()) return;
    ASSERT_EQ(routine.codes()[failed], code) << routine.summary();
    // A connect that failed left no connection, and a disconnect may or may not have ended it.
    if (failed == 0 || Routine::may_fail_quietly(failed)) return;
    EXPECT_TRUE(answers_in_step(client, round)) << client.outcome();
    dbpp_commit(client, 0);
    EXPECT_EQ(client.code(), 0);
}

class Interference : public testing::TestWithParam<LinkOptions> {
protected:
    // Where the packets of a routine that nothing disturbs go.
    std::vector<Relay::way> packets_of_the_routine() {
        const Relay relay{server.port()};
        Client client;
        Routine routine{0};
        routine.run(client, connection_string(relay));
        EXPECT_EQ(routine.first_failure(), Routine::step_count()) << routine.summary();
        return relay.ways();
    }

    [[nodiscard]] std::string connection_string(const Relay& relay) const {
        return server.login() + ";" + GetParam().parameters + ";" + relay.links();
    }

    const TestServer server;
};

TEST_P(Interference, ACancelAroundAnyPacketEndsOneCallAtMostAndTheNextRequestGetsItsOwnReply) {
    const size_t total = packets_of_the_routine().size();
    int round = 0;
    for (const moment when : {moment::before_packet, moment::after_packet}) {
        size_t cancelled_calls = 0;
        for (size_t packet = 0; packet < total; ++packet) {
            SCOPED_TRACE("cancel " + std::string{when == moment::before_packet ? "before" : "after"} + " packet " +
                         std::to_string(packet));
            Client client;
            const Relay relay{server.port(), acting(when, packet, [&client] { db_cancel_request(client); })};
            Routine routine{++round};
            routine.run(client, connection_string(relay), true);
            expect_in_step_after(client, routine, round, QV_SQLCODE_CANCELLED);
            cancelled_calls += routine.first_failure() < Routine::step_count() ? 1 : 0;
        }
        EXPECT_GT(cancelled_calls, total / 2);
    }
}

// The refusal is recorded in the SQLCA that the call in progress shares, when that call has recorded nothing yet. A
// request's packet is held while its call waits for the reply; rows sent ahead of a fetch may come between calls.
TEST_P(Interference, AFiniOfTheBusySqlcaIsRefusedAndLeavesItsConnectionInStep) {
    const std::vector<Relay::way> ways = packets_of_the_routine();
    for (size_t packet = 0; packet < ways.size(); ++packet) {
        if (ways[packet] != Relay::way::to_server) continue;
        SCOPED_TRACE("fini before packet " + std::to_string(packet));
        Client client;
        std::atomic<int> working = -1;
        std::atomic<int> finished = -1;
        const Relay relay{server.port(), acting(moment::before_packet, packet, [&] {
                              working = db_is_working(client);
                              finished = db_fini(client);
                          })};
        const int round = static_cast<int>(packet) + 1;
        Routine routine{round};
        routine.run(client, connection_string(relay), true);
        EXPECT_EQ(working, 1);
        EXPECT_EQ(finished, 0);
        expect_in_step_after(client, routine, round, QV_SQLCODE_SQLCA_BUSY);
    }
}

INSTANTIATE_TEST_SUITE_P(Link, Interference, testing::ValuesIn(link_options), testing::PrintToStringParamName());

// Shared memory has no relay: there another thread cancels as soon as it sees the call of each step at work.
TEST(SharedMemoryInterference, ACancelOfEachCallEndsThatCallAloneAndTheNextRequestGetsItsOwnReply) {
    const TestServer server;
    size_t cancelled_calls = 0;
    for (size_t target = 0; target < Routine::step_count(); ++target) {
        SCOPED_TRACE("cancel of " + std::string{Routine::step_name(target)} + " " + std::to_string(target));
        Client client;
        std::atomic<bool> armed = false;
        const std::jthread canceller{[&](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                if (armed && db_is_working(client) == 1 && db_cancel_request(client) == 1) return;
                std::this_thread::yield();
            }
        }};
        const int round = static_cast<int>(target) + 1;
        Routine routine{round};
        routine.run(client, server.login(), true, [&](size_t step) { armed = armed || step == target; });
        expect_in_step_after(client, routine, round, QV_SQLCODE_CANCELLED);
        cancelled_calls += routine.first_failure() < Routine::step_count() ? 1 : 0;
    }
    EXPECT_GT(cancelled_calls, Routine::step_count() / 2);
}

}  // namespace
}  // namespace qv::test
