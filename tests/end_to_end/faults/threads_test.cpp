// Many threads at once, each with an SQLCA of its own, which starts and stops the library as it comes and goes.
#include <array>
#include <atomic>
#include <thread>

#include "end_to_end/faults/common/routine.h"
#include "support/client.h"
#include "support/test_server.h"

namespace qv::test {
namespace {

constexpr int thread_count = 32;
constexpr int rounds = 8;

class ManyThreads : public testing::Test {
protected:
    // Runs `work` with each thread's number on 32 threads, and judges what each kept once all are done.
    void on_every_thread(const std::function<std::string(int thread)>& work) {
        std::vector<std::string> failures(thread_count);
        {
            const LeakCheck leaks{dll_checked_state()};
            std::vector<std::jthread> threads;
            for (int thread = 0; thread < thread_count; ++thread) {
                threads.emplace_back([&, thread] { failures[thread] = work(thread); });
            }
        }
        for (int thread = 0; thread < thread_count; ++thread) EXPECT_EQ(failures[thread], "") << thread;
    }

    // Each thread's rounds alternate between the links.
    [[nodiscard]] std::string link(int thread, int round) const {
        return (thread + round) % 2 == 0 ? server.connection_string() : server.login();
    }

    const TestServer server;
};

TEST_F(ManyThreads, EachWithItsOwnSqlcaRunTheRoutineOverBothLinksAndSeeOnlyTheirOwnRows) {
    on_every_thread([&](int thread) -> std::string {
        for (int round = 0; round < rounds; ++round) {
            SQLCA sqlca{};
            Routine routine{thread * rounds + round};
            if (db_init(&sqlca) != 1) return "db_init";
            routine.run(&sqlca, link(thread, round));
            const bool right = routine.first_failure() == Routine::step_count() && routine.rows_are_right();
            if (db_fini(&sqlca) != 1) return "db_fini";
            if (!right) return routine.summary();
        }
        return "";
    });
}

// Threads of odd number are cancelled once a round, at a step that changes from round to round; the others never are.
TEST_F(ManyThreads, ACancelReachesOnlyTheSqlcaThatItNames) {
    std::array<SQLCA, thread_count> sqlcas{};
    std::array<std::atomic<bool>, thread_count> armed{};
    std::atomic<int> cancelled_calls = 0;
    const std::jthread canceller{[&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            for (int thread = 1; thread < thread_count; thread += 2) {
                // A cancel that finds the SQLCA between two calls sends nothing; it stays armed for the next call.
                if (armed[thread] && db_cancel_request(&sqlcas[thread]) == 1) armed[thread] = false;
            }
            std::this_thread::yield();
        }
    }};
    on_every_thread([&](int thread) -> std::string {
        const bool cancelled = thread % 2 == 1;
        SQLCA* const sqlca = &sqlcas[thread];
        for (int round = 0; round < rounds; ++round) {
            const int number = thread * rounds + round;
            Routine routine{number};
            if (db_init(sqlca) != 1) return "db_init";
            const size_t target = static_cast<size_t>(number) % Routine::step_count();
            routine.run(sqlca, link(thread, round), cancelled, [&](size_t step) {
                if (cancelled && step == target) armed[thread] = true;
            });
            armed[thread] = false;
            const size_t failed = routine.first_failure();
            std::string failure = routine.rows_are_right() ? "" : routine.summary();
            if (failed < Routine::step_count()) {
                ++cancelled_calls;
                if (!cancelled || routine.codes()[failed] != QV_SQLCODE_CANCELLED) failure = routine.summary();
                const bool connected = failed != 0 && !Routine::may_fail_quietly(failed);
                if (connected && !answers_in_step(sqlca, number)) failure = "out of step after " + routine.summary();
            }
            if (db_fini(sqlca) != 1) return "db_fini";
            if (!failure.empty()) return failure;
        }
        return "";
    });
    EXPECT_GT(cancelled_calls, thread_count / 2);
}

}  // namespace
}  // namespace qv::test
