/*
 * Tests how a wait for a connection's events ends: by an indicator, a signal, its time limit or
 * the loss of the connection. The wait hook moves the clock on instead of sleeping, so hours pass
 * at once.
 */
#include "esql/notifier.h"

#include "esql_fixture.h"
#include "utils/os/clock.h"

namespace qv::test {
namespace {

// Each step of a wait counts as an hour.
int steps = 0;
void pass_an_hour(SQLCA* /*sqlca*/) {
    ++steps;
    tick_clock_advance(3'600'000);
}

class Notifier : public ContextTest {
protected:
    // The members are built in the order of their declaration, so the connection exists before its
    // stream is handed to the notifier.
    Notifier() {
        hooks.wait = pass_an_hour;
        notifier.set_connection(connection.stream());
    }

    c_client_connection& connection = connect("LTO=0;IDLE=0");
    a_client_hooks hooks;
    c_request_notifier notifier{hooks, nullptr};
};

TEST_F(Notifier, AConnectionsNotifierKeepsTheLogThatTheConnectUsed) {
    const auto& made = static_cast<const c_request_notifier&>(connection.stream().notifier());
    ASSERT_NE(connection.log.get(), nullptr);
    EXPECT_EQ(made.log(), connection.log.get());
}

TEST_F(Notifier, OnlyErrorsAndDropsReachAnEventThatWasHandedOut) {
    struct Case {
        uint8_t indicator;
        bool wakes;
        bool wakes_after_hand_out;
    };
    // Indicator 7 comes last, right after one that wakes, so it also shows that a wait uses up the
    // signal it saw.
    const Case cases[] = {{1, true, false}, {4, true, false}, {12, true, false}, {13, true, false},
                          {2, true, true},  {5, true, true},  {7, false, false}};
    for (const Case& each : cases) {
        notifier.conn_notifier(static_cast<stream_indicator>(each.indicator));
        EXPECT_EQ(notifier.wait(1), each.wakes) << int{each.indicator};
    }
    const native_handle event = notifier.hand_out_event();
    for (const Case& each : cases) {
        notifier.conn_notifier(static_cast<stream_indicator>(each.indicator));
        EXPECT_EQ(wait_for(event, 0) == wait_result::signalled, each.wakes_after_hand_out) << int{each.indicator};
    }
}

TEST_F(Notifier, AWaitEndsAtItsLimitAndWithoutOneOnlyWhenWoken) {
    // The limit is in seconds: two steps make 7200, and the third, at 10,800, is the first past
    // 9000.
    EXPECT_FALSE(notifier.wait(9000));
    EXPECT_EQ(steps, 3);

    // The hook is a plain function pointer, so its lambda can capture nothing and reaches the
    // notifier through a static.
    static c_request_notifier& waiting = notifier;
    hooks.wait = [](SQLCA* sqlca) {
        pass_an_hour(sqlca);
        if (steps == 6) waiting.signal();
    };
    EXPECT_TRUE(notifier.wait(c_strm_notifier::no_deadline));
    EXPECT_EQ(steps, 6);
}

TEST_F(Notifier, AWaitEndsWhenTheConnectionDies) {
    peer.finish();
    // With no deadline and no signal, only the lost connection can end this wait; it counts as not
    // woken.
    EXPECT_FALSE(notifier.wait(c_strm_notifier::no_deadline));
}

}  // namespace
}  // namespace qv::test
