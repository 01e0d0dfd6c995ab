// Another thread that cancels the call of the moment, or tries to end its SQLCA, while each packet of the routine is on
// its way.
#include <atomic>

#include "end_to_end/faults/common/relay.h"
#include "end_to_end/faults/common/routine.h"
#include "support/client.h"
#include "support/test_server.h"

namespace qv::test {
namespace {

class Interference : public testing::Test {
protected:
    // The packets of a routine that nothing disturbs.
    size_t packets_of_the_routine() {
        const Relay relay{server.port()};
        Client client;
        Routine routine{0};
        routine.run(client, connection_string(relay));
        EXPECT_EQ(routine.first_failure(), Routine::step_count()) << routine.summary();
        return relay.packets();
    }

    [[nodiscard]] std::string connection_string(const Relay& relay) const {
        return server.login() + ";" + relay.links();
    }

    const TestServer server;
};

TEST_F(Interference, ACancelBeforeAnyPacketEndsThatCallAloneAndTheNextRequestGetsItsOwnReply) {
    const size_t total = packets_of_the_routine();
    size_t cancelled_calls = 0;
    for (size_t packet = 0; packet < total; ++packet) {
        SCOPED_TRACE("cancel before packet " + std::to_string(packet));
        Client client;
        const Relay relay{server.port(), {.packet = packet, .before = [&client] { db_cancel_request(client); }}};
        const int round = static_cast<int>(packet) + 1;
        Routine routine{round};
        routine.run(client, connection_string(relay), true);
        const size_t cancelled = routine.first_failure();
        EXPECT_TRUE(routine.rows_are_right()) << routine.summary();
        if (cancelled == Routine::step_count()) continue;
        ASSERT_EQ(routine.codes()[cancelled], QV_SQLCODE_CANCELLED) << routine.summary();
        ++cancelled_calls;
        // A cancelled connect leaves no connection, and a cancelled disconnect may or may not have ended it.
        if (cancelled == 0 || Routine::may_fail_quietly(cancelled)) continue;
        EXPECT_TRUE(answers_in_step(client, round)) << client.outcome();
        dbpp_commit(client, 0);
        EXPECT_EQ(client.code(), 0);
    }
    EXPECT_GT(cancelled_calls, 0U);
}

// The refusal is recorded in the SQLCA that the call in progress shares, when that call has recorded nothing yet.
TEST_F(Interference, AFiniOfTheBusySqlcaIsRefusedAndLeavesItsConnectionInStep) {
    const size_t total = packets_of_the_routine();
    for (size_t packet = 0; packet < total; ++packet) {
        SCOPED_TRACE("fini before packet " + std::to_string(packet));
        Client client;
        std::atomic<int> working = -1;
        std::atomic<int> finished = -1;
        const Relay relay{server.port(), {.packet = packet, .before = [&] {
                                              working = db_is_working(client);
                                              finished = db_fini(client);
                                          }}};
        const int round = static_cast<int>(packet) + 1;
        Routine routine{round};
        routine.run(client, connection_string(relay), true);
        EXPECT_EQ(working, 1);
        EXPECT_EQ(finished, 0);
        EXPECT_TRUE(routine.rows_are_right()) << routine.summary();
        const size_t refused = routine.first_failure();
        if (refused == Routine::step_count()) continue;
        ASSERT_EQ(routine.codes()[refused], QV_SQLCODE_SQLCA_BUSY) << routine.summary();
        if (refused == 0 || Routine::may_fail_quietly(refused)) continue;
        EXPECT_TRUE(answers_in_step(client, round)) << client.outcome();
    }
}

}  // namespace
}  // namespace qv::test
