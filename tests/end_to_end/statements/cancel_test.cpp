// After a cancel, whenever it strikes, the next request gets its own reply.
#include <atomic>
#include <random>
#include <thread>

#include "cursor_items.h"
#include "with_server.h"

namespace qv::test {
namespace {

constexpr int32_t cancelled = -299;

// Keeps cancelling whatever runs on the SQLCA.
class Canceller {
public:
    Canceller(Client& client, int most_pause_ms)
        : thread_{[&client, most_pause_ms](const std::stop_token& stop) {
              // The generator has its default seed, so each run draws the same pauses; only the
              // moments they strike differ.
              std::minstd_rand random;
              while (!stop.stop_requested()) {
                  db_cancel_request(client);
                  // With most_pause_ms 20 the remainder is 0 to 19 and the pause 1 to 20 ms. A
                  // most_pause_ms of 0 would divide by zero.
                  std::this_thread::sleep_for(std::chrono::milliseconds{1 + random() % most_pause_ms});
              }
          }} {}

private:
    // Its destructor asks for the stop and joins, so no cancel strikes once the scope has ended.
    std::jthread thread_;
};

TEST_P(WithServer, AnotherThreadCancelsAnEndlessStatementOrOpen) {
    const std::string endless = with_numbers(INT64_MAX, "SELECT count(*) FROM n");
    const uint16_t statement = prepare(client, endless);
    EXPECT_EQ(db_cancel_request(client), 0);
    {
        const Canceller canceller{client, 20};
        client.execute(endless);
        EXPECT_EQ(client.outcome(), "-299 57014");
        EXPECT_EQ(open(client, "c", statement), cancelled);
        // Passes no statement, so it relies on the one that the cancelled open left with the name.
        EXPECT_EQ(reopen(client, "c"), cancelled);
    }
    EXPECT_EQ(text_of("SELECT 'in step'"), "in step");
}

TEST_P(WithServer, CancelsAtRandomMomentsNeverBringAWrongRow) {
    constexpr int32_t row_count = 500;
    ASSERT_EQ(open(client, "walking", prepare(client, with_numbers(row_count, "SELECT i FROM n"))), 0);
    ASSERT_EQ(open(client, "waiting", prepare(client, with_numbers(100'000, "SELECT i FROM n"))), 0);
    const uint16_t echo = prepare(client, "SELECT ?");
    Variables number{QV_TYPE_INT32};
    Variables answer{QV_TYPE_INT32};

    // A cancelled fetch may or may not have moved its own cursor, but nothing else may move.
    std::optional<int32_t> position = 0;
    int32_t waiting_position = 0;
    // Cancels are counted between rounds, so the last round still runs its 30 steps and may pass
    // 150.
    for (int round = 0, cancels = 0; cancels < 150; ++round) {
        // No canceller is alive here, so this fetch must succeed and move by exactly one row.
        ASSERT_EQ(next_number(client, "waiting"), ++waiting_position);
        const Canceller canceller{client, 4};
        for (int step = 0; step < 30; ++step) {
            if (step % 7 == 6) {
                number[0].set_number(round + step);
                ASSERT_TRUE(execute(client, echo, number, answer) == cancelled || answer[0].raw() == number[0].raw());
            } else {
                // With no known position, or on row 500, a relative move has no row to be checked
                // against, so the walk restarts at row 1.
                const bool restart = !position || *position == row_count;
                dbpp_fetch(client, "walking", restart ? QV_FETCH_ABSOLUTE : QV_FETCH_RELATIVE, 1, answer, 0, 0);
                position = client.code() != 0 ? std::nullopt : std::optional{restart ? 1 : *position + 1};
                ASSERT_TRUE(!position || answer[0].number<int32_t>() == *position);
            }
            ASSERT_TRUE(client.code() == 0 || client.code() == cancelled) << client.outcome();
            cancels += client.code() == cancelled ? 1 : 0;
        }
    }
}

class Cancel : public CursorTest {
protected:
    // The next request is cancelled while it waits. The server sends `reply` first, if there is one.
    void cancel_next_request(const Items& reply = {}) {
        // The handler runs after this function has returned, so it holds its own copy of the
        // reply. Only the first cancel of a request counts: it returns 1, the second 0.
        session.on_request([this, reply](Conversation& server, const Incoming&) {
            EXPECT_EQ(db_cancel_request(session), 1);
            EXPECT_EQ(db_cancel_request(session), 0);
            if (!reply.bytes().empty()) server.answer(reply);
            server.acknowledge_cancel();
        });
    }

    const Items close_by_name = Items{}.item(request::close_by_name, "c");
};

TEST_F(Cancel, OfACloseOrAnOpenClosesTheCursorOnBothSides) {
    cancel_next_request();
    EXPECT_EQ(close(session, "c"), cancelled);
    ping(close_by_name);

    // The open's success arrives although it was cancelled. The cursor still counts as closed,
    // hence the -180 below, and the ping carries the close to the server.
    cancel_next_request(Items{}.number(tag::cursor_id, cursor_id).success());
    EXPECT_EQ(reopen(session, "c"), cancelled);
    EXPECT_EQ(close(session, "c"), -180);
    ping(close_by_name);
}

TEST_F(Cancel, WhileAPrefetchReplyIsReadGivesUpItsRowsAndRepeatsThePosition) {
    session.on_request([](Conversation& server, const Incoming&) {
        // Rows 2 to 5 have no end behind them, so the reply stays unfinished and the later execute
        // must wait on it until a cancel strikes.
        server.channel().send(part(1, 1) + rows(2, 5), false);
        server.acknowledge_cancel();
    });
    for (const int32_t expected : {1, 2, 3}) EXPECT_EQ(next(), expected);
    {
        const Canceller canceller{session, 20};
        EXPECT_EQ(session.execute("never sent"), cancelled);
    }
    // The server stands on row 1 and the application on row 3, so the request reports a move of 2
    // before it fetches one further, row 4.
    serve_row(4, moved(2) + fetch_request());
    EXPECT_EQ(next(), 4);
}

TEST_F(Cancel, OfAFetchDescribesItsBindingsAgain) {
    cancel_next_request();
    EXPECT_EQ(next(), cancelled * 1000);
    // The cancelled fetch may have taken its bindings with it, so they go out again, and the
    // cursor has still not left its start.
    serve_row(1, binding(integer_type()) + fetch_request());
    EXPECT_EQ(next(), 1);
}

}  // namespace
}  // namespace qv::test
