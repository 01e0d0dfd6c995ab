// Each allocation of the routine whose failure can be reported fails in turn, over each link to the test server.
#include "end_to_end/faults/common/routine.h"
#include "support/client.h"
#include "support/test_server.h"

namespace qv::test {
namespace {

struct Link {
    const char* name;
    std::string (*connection_string)(const TestServer& server);

    friend void PrintTo(const Link& link, std::ostream* out) { *out << link.name; }
};

class FailedAllocation : public testing::TestWithParam<Link> {};

TEST_P(FailedAllocation, AnywhereInTheRoutineEndsItsCallWithACodeAndLeavesNothingBehind) {
    const TestServer server;
    CheckedState& heap = *dll_checked_state();
    const std::string connection_string = GetParam().connection_string(server);
    int64_t reported = 0;
    for (int64_t passing = 0;; ++passing) {
        SCOPED_TRACE("passing " + std::to_string(passing));
        Client client;
        Routine routine{static_cast<int>(passing)};
        std::optional<FailingAllocation> failing{std::in_place, heap, passing};
        routine.run(client, connection_string);
        const bool failed = failing->happened();
        failing.reset();

        EXPECT_TRUE(routine.rows_are_right()) << routine.summary();
        // The steps after the first failure run as well, on whatever it left; what they report follows from it.
        const size_t step = routine.first_failure();
        if (step < Routine::step_count()) {
            const int32_t code = routine.codes()[step];
            EXPECT_TRUE(failed) << routine.summary();
            EXPECT_TRUE(code == QV_SQLCODE_CLIENT_OUT_OF_MEMORY || (step > 0 && is_link_failure(code)))
                << routine.summary();
            reported += code == QV_SQLCODE_CLIENT_OUT_OF_MEMORY ? 1 : 0;
        }
        if (!failed || testing::Test::HasFailure()) break;
    }
    EXPECT_GT(reported, 0);
}

const Link links[] = {
    {"Tcp", [](const TestServer& server) { return server.connection_string(); }},
    {"TcpCompressedAndScrambled",
     [](const TestServer& server) { return server.connection_string() + ";COMP=yes;COMPTH=100;ENC=simple"; }},
    {"SharedMemory", [](const TestServer& server) { return server.login(); }},
};

INSTANTIATE_TEST_SUITE_P(Over, FailedAllocation, testing::ValuesIn(links), testing::PrintToStringParamName());

}  // namespace
}  // namespace qv::test
