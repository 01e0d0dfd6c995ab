/*
 * Checks the one client that the library keeps for the whole process: how it starts and stops,
 * what it records about the process, and how it takes parameters, makes its transport and
 * remembers exhausted memory. The LibraryStart tests start the library themselves, while the
 * others find it started by the fixture.
 */
#include "esql/global_client.h"

#include <windows.h>

#include "esql/library_entry.h"
#include "esql_fixture.h"
#include "parameters/conn_parms.h"
#include "support/message_boxes.h"
#include "utils/message_ids.h"

namespace qv::test {
namespace {

using GlobalClient = ContextTest;

TEST(LibraryStart, AFailedAllocationAnywhereLeavesNothingBehind) {
    int failed_starts = 0;
    // Lets one more allocation succeed in each round before one fails, and stops at the first
    // round in which none failed, so that each allocation of the start has had its turn.
    for (int64_t passing = 0;; ++passing) {
        // Declared first and so destroyed last, after the failure has been lifted and the library
        // has ended.
        const LeakCheck leaks{&qv_checked_state};
        SQLCA sqlca{};
        const FailingAllocation failure{qv_checked_state, passing};
        // The return value is 1 even when the start fails; only the code -740 in the SQLCA tells.
        // A failed start leaves db_fini nothing to end, so that returns 0.
        ASSERT_EQ(db_init(&sqlca), 1);
        const bool started = sqlca.sqlcode == 0;
        if (!started) {
            EXPECT_EQ(sqlca.sqlcode, -740);
            ++failed_starts;
        }
        EXPECT_EQ(db_fini(&sqlca), started);
        EXPECT_FALSE(global_client());
        if (!failure.happened()) break;
    }
    EXPECT_GE(failed_starts, 2) << "the client and the context";
}

// Without the context that db_init makes next, whose allocation would take the second of the failed attempts.
TEST(LibraryStart, AClientThatStartsDespiteAFailedAllocationHasItsProcessRecord) {
    const Locked guard{library_lock()};
    for (int64_t passing = 0;; ++passing) {
        const LeakCheck leaks{&qv_checked_state};
        const FailingAllocation failure{qv_checked_state, passing};
        if (const Ref client = client_startup()) {
            EXPECT_NE(client->process_record, nullptr) << passing;
            client_shutdown();
        }
        if (!failure.happened()) break;
    }
}

TEST_F(GlobalClient, RecordsItsProcessAndTheModuleThatTheLoaderNamed) {
    ASSERT_NE(context.client->process_record, nullptr);
    // The linked-in loader passes the program's own module to DllMain, hence the handle expected
    // below.
    EXPECT_EQ(context.client->process_record->process_id, GetCurrentProcessId());
    EXPECT_EQ(context.client->process_record->library_module, GetModuleHandleA(nullptr));
}

TEST_F(GlobalClient, SmallPrefetchBuffersAreKilobytesOrRaised) {
    ASSERT_TRUE(client_create_transport(*context.client));
    // 100 is taken as kilobytes, 100 * 1024 = 102,400, and 10 gives 10,240, which is raised to
    // 65,536. 10000 would give 10,240,000 and is held to 8,388,608. 20000 is already taken as
    // bytes and raised.
    const std::pair<std::string, int32_t> cases[] = {
        {"100", 102'400},  {"10", 65'536},       {"10k", 65'536},     {"100K", 102'400},
        {"20000", 65'536}, {"10000", 8'388'608}, {"131072", 131'072},
    };
    for (const auto& [text, bytes] : cases) {
        a_conn_parm_set parms;
        ASSERT_EQ(conn_parms_parse(parms, "PrefetchBuffer=" + text), parse_result::ok);
        client_apply_parms(*context.client, parms, nullptr);
        EXPECT_EQ(context.client->prefetch_budget.limit(), bytes) << text;
        // The parameter must afterwards read as the size in use, not as the number that was
        // written.
        EXPECT_EQ(conn_parm_get_num(parms, conn_keyword::PrefetchBuffer), bytes) << text;
    }
}

// Takes the place of _beginthreadex, which reports failure by returning 0.
uintptr_t refuse_thread() {
    return 0;
}

TEST_F(GlobalClient, TheTransportIsMadeOnceAndCountsOnlyWithItsThread) {
    void* begin_thread = replace_import(nullptr, "_beginthreadex", reinterpret_cast<void*>(refuse_thread));
    EXPECT_FALSE(client_create_transport(*context.client));
    EXPECT_FALSE(client_create_transport(*context.client));
    const c_strm_client* streams = context.client->streams_client;
    replace_import(nullptr, "_beginthreadex", begin_thread);

    EXPECT_TRUE(client_create_transport(*context.client));
    const int64_t handles = qv_checked_state.live_handles;
    EXPECT_TRUE(client_create_transport(*context.client));
    EXPECT_EQ(qv_checked_state.live_handles, handles);
    // The object left by the failed attempts is used again, not replaced.
    EXPECT_EQ(context.client->streams_client, streams);
}

TEST_F(GlobalClient, ExhaustedMemoryIsLoggedOnceAndFailsRequestsUntilARestart) {
    const std::string notice = msg_text(context.client->messages, msg::client_memory_exhausted);
    connect("LOG=client.log");
    for (int time = 0; time < 2; ++time) {
        const FailingAllocation failure{qv_checked_state};
        EXPECT_EQ(DBAlloc(1), nullptr);
    }
    // Allocations work again here, so the failure comes from what the client remembers.
    dbpp_execute_imm(&sqlca, "x", 0);
    EXPECT_EQ(sqlca.sqlcode, -876);
    db_fini(&sqlca);

    const std::string log = read_file("client.log");
    EXPECT_THAT(log, testing::HasSubstr(notice));
    EXPECT_EQ(log.find(notice), log.rfind(notice));
    // Starts the library anew, which also gives the fixture's destructor something to end.
    EXPECT_FALSE(initialise(sqlca).client->out_of_memory);
}

}  // namespace
}  // namespace qv::test
