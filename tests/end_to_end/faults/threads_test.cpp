// Many threads at once, each with an SQLCA of its own, which starts and stops the library as it comes and goes.
#include <thread>

#include "end_to_end/faults/common/routine.h"
#include "support/client.h"
#include "support/test_server.h"

namespace qv::test {
namespace {

TEST(ManyThreads, EachWithItsOwnSqlcaRunTheRoutineOverBothLinksAndSeeOnlyTheirOwnRows) {
    constexpr int thread_count = 32;
    constexpr int rounds = 8;
    const TestServer server;
    const std::string links[] = {server.connection_string(), server.login()};
    // Kept here and judged once the threads are done.
    std::vector<std::string> failures(thread_count);
    {
        const LeakCheck leaks{dll_checked_state()};
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < thread_count; ++thread) {
            threads.emplace_back([&, thread] {
                for (int round = 0; round < rounds && failures[thread].empty(); ++round) {
                    SQLCA sqlca{};
                    Routine routine{thread * rounds + round};
                    if (db_init(&sqlca) != 1) failures[thread] = "db_init";
                    routine.run(&sqlca, links[(thread + round) % 2]);
                    if (routine.first_failure() != Routine::step_count() || !routine.rows_are_right()) {
                        failures[thread] = routine.summary();
                    }
                    if (db_fini(&sqlca) != 1) failures[thread] += "; db_fini";
                }
            });
        }
    }
    for (int thread = 0; thread < thread_count; ++thread) EXPECT_EQ(failures[thread], "") << thread;
}

}  // namespace
}  // namespace qv::test
