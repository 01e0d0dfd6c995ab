// db_fini while connections are open, at each point of the routine.
#include "end_to_end/faults/common/routine.h"
#include "support/client.h"
#include "support/test_server.h"

namespace qv::test {
namespace {

TEST(FiniWithConnectionsOpen, AtEachStepReleasesThemAndLeavesAnotherSqlcaAlone) {
    const TestServer server;
    const size_t last_step = Routine::step_count() - 1;
    for (size_t stop = 0; stop <= last_step; ++stop) {
        SCOPED_TRACE("fini before " + std::string{Routine::step_name(stop)} + " " + std::to_string(stop));
        const int round = static_cast<int>(stop) * 2;
        // Declared first, so that it ends last: the library stops with its connection open.
        Client staying;
        Client ended;
        // Beside the routine's own, a named connection over the other link.
        ASSERT_EQ(ended.connect(server.login() + ";CON=beside"), 0) << ended.message();
        Routine ended_routine{round};
        Routine staying_routine{round + 1};
        ended_routine.run_steps(ended, server.connection_string(), 0, stop);
        staying_routine.run_steps(staying, server.login(), 0, stop);
        EXPECT_EQ(ended_routine.first_failure(), stop) << ended_routine.summary();
        ASSERT_EQ(staying_routine.first_failure(), stop) << staying_routine.summary();

        EXPECT_EQ(db_fini(ended), 1);
        EXPECT_EQ(db_init(ended), 1);
        staying_routine.run_steps(staying, server.login(), stop, last_step);
        EXPECT_EQ(staying_routine.first_failure(), last_step) << staying_routine.summary();
        EXPECT_TRUE(staying_routine.rows_are_right()) << staying_routine.summary();
    }
}

}  // namespace
}  // namespace qv::test
