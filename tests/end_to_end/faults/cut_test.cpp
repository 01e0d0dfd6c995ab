// A link that breaks anywhere in the routine: after each packet, or in the middle of one.
#include "end_to_end/faults/common/link_options.h"
#include "end_to_end/faults/common/relay.h"
#include "end_to_end/faults/common/routine.h"
#include "support/client.h"
#include "support/test_server.h"

namespace qv::test {
namespace {

// The number of packets that have reached the relay when each step begins, and at the end.
std::vector<size_t> packets_at_each_step(const TestServer& server, const std::string& options) {
    const Relay relay{server.port()};
    Client client;
    Routine routine{0};
    std::vector<size_t> packets;
    routine.run(client, server.login() + ";" + options + ";" + relay.links(), false,
                [&](size_t) { packets.push_back(relay.packets()); });
    EXPECT_EQ(routine.first_failure(), Routine::step_count()) << routine.summary();
    return packets;
}

struct CutCase {
    const char* name;
    Relay::cut cut_kind;
    // Of the packets up to the one that is cut, so many reach the other side whole.
    size_t whole_packets_before;
    // Whether the call of the moment is cancelled first, so that it waits for an acknowledgement that never comes.
    bool cancelled_first = false;

    friend void PrintTo(const CutCase& cut, std::ostream* out) { *out << cut.name; }
};

class CutLink : public testing::TestWithParam<std::tuple<CutCase, LinkOptions>> {
protected:
    const CutCase& cut_case = std::get<0>(GetParam());
    const std::string options = std::get<1>(GetParam()).parameters;
};

TEST_P(CutLink, EndsEveryCallWithACodeAndNeverBringsAWrongRow) {
    const TestServer server;
    const std::vector<size_t> packets = packets_at_each_step(server, options);
    const size_t total = packets.back();
    ASSERT_GT(total, Routine::step_count());
    int round = 0;
    for (size_t cut = 0; cut < total; ++cut) {
        SCOPED_TRACE("cut at packet " + std::to_string(cut));
        Client client;
        Relay::Plan plan{.packet = cut, .cut_kind = cut_case.cut_kind};
        if (cut_case.cancelled_first) plan.before = [&client] { db_cancel_request(client); };
        const Relay relay{server.port(), plan};
        Routine routine{++round};
        routine.run(client, server.login() + ";" + options + ";" + relay.links());
        const size_t whole = cut + cut_case.whole_packets_before;
        for (size_t step = 0; step < Routine::step_count(); ++step) {
            const int32_t code = routine.codes()[step];
            const size_t begin = packets[step];
            const size_t end = packets[step + 1];
            const bool any = begin == end || Routine::may_fail_quietly(step) || Routine::reads_ahead(step);
            if (cut_case.cancelled_first && begin <= cut && cut < end) {
                EXPECT_TRUE(code == Routine::expected_code(step) || code == QV_SQLCODE_CANCELLED ||
                            is_link_failure(code))
                    << step << ": " << routine.summary();
            } else if (any) {
                EXPECT_TRUE(code == Routine::expected_code(step) || is_link_failure(code))
                    << step << ": " << routine.summary();
            } else if (end <= whole) {
                EXPECT_EQ(code, Routine::expected_code(step)) << step << ": " << routine.summary();
            } else {
                EXPECT_TRUE(is_link_failure(code)) << step << ": " << routine.summary();
            }
        }
        EXPECT_TRUE(routine.rows_are_right()) << routine.summary();
        if (testing::Test::HasFailure()) break;
    }
}

const CutCase cut_cases[] = {
    {"After", Relay::cut::after, 1},
    {"Inside", Relay::cut::inside, 0},
    {"InsideTheHeader", Relay::cut::inside_header, 0},
    {"CancelledAndAfter", Relay::cut::after, 1, true},
};

INSTANTIATE_TEST_SUITE_P(Packet, CutLink,
                         testing::Combine(testing::ValuesIn(cut_cases), testing::ValuesIn(link_options)),
                         [](const testing::TestParamInfo<CutLink::ParamType>& info) {
                             return std::string{std::get<0>(info.param).name} + std::get<1>(info.param).name;
                         });

// Shared memory has no relay to cut it: its server ends instead, before each step.
TEST(KilledServer, EndsEveryCallOverSharedMemoryWithACode) {
    // Which steps need the server, as TCP/IP shows.
    const std::vector<size_t> packets = packets_at_each_step(TestServer{}, "");
    for (size_t killed = 1; killed < Routine::step_count(); ++killed) {
        SCOPED_TRACE("killed before " + std::string{Routine::step_name(killed)} + " " + std::to_string(killed));
        TestServer server;
        Client client;
        Routine routine{static_cast<int>(killed)};
        routine.run(client, server.login(), false, [&](size_t step) {
            if (step == killed) server.kill();
        });
        for (size_t step = 0; step < Routine::step_count(); ++step) {
            const int32_t code = routine.codes()[step];
            if (step < killed) {
                EXPECT_EQ(code, Routine::expected_code(step)) << routine.summary();
            } else if (packets[step + 1] > packets[step] && !Routine::may_fail_quietly(step) &&
                       !Routine::reads_ahead(step)) {
                EXPECT_TRUE(is_link_failure(code)) << step << ": " << routine.summary();
            } else {
                EXPECT_TRUE(is_link_failure(code) || code == Routine::expected_code(step)) << routine.summary();
            }
        }
        EXPECT_TRUE(routine.rows_are_right()) << routine.summary();
    }
}

}  // namespace
}  // namespace qv::test
