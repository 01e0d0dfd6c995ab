/*
 * Checks how a request status decides between the code it holds and one offered to it, and that
 * its state and arguments follow that decision. The fixture builds statuses on a client without a
 * transport, and one table of cases goes through three ways in: a code set directly, codes set as
 * a group and a status taken from another. The remaining tests cover the error table behind the
 * codes and the merging of worker results.
 */
#include "request/request_status.h"

#include <gtest/gtest.h>

#include <string>

#include "request/client_state.h"
#include "request/error_table.h"
#include "support/leaks.h"
#include "utils/message_source.h"

namespace qv {
namespace {

using namespace std::string_view_literals;

struct OfflineClient : a_client_state {
    bool create_transport(const a_conn_parm_set*) override { return false; }
};

class RequestStatus : public ::testing::Test {
protected:
    // The code is set first, since a code that replaces another drops the arguments.
    a_request_status holding(sqlcode code, std::string_view argument) {
        a_request_status status{*client};
        request_status_set_error(status, code);
        request_status_add_param(status, argument);
        return status;
    }

    Ref<OfflineClient> client = make_ref<OfflineClient>();
};

TEST_F(RequestStatus, AnErrorStaysAndAWarningGivesWayOnlyToAnError) {
    const struct {
        sqlcode held, offered, kept;
    } cases[] = {
        {sqlcode::ok, sqlcode::truncated, sqlcode::truncated},
        {sqlcode::ok, sqlcode::cancelled, sqlcode::cancelled},
        {sqlcode::not_found, sqlcode::truncated, sqlcode::not_found},
        {sqlcode::truncated, sqlcode::not_found, sqlcode::truncated},
        {sqlcode::not_found, sqlcode::connection_lost, sqlcode::connection_lost},
        {sqlcode::cancelled, sqlcode::connection_lost, sqlcode::cancelled},
        {sqlcode::cancelled, sqlcode::truncated, sqlcode::cancelled},
    };
    for (const auto& [held, offered, kept] : cases) {
        SCOPED_TRACE(std::to_string(to_underlying(held)) + " then " + std::to_string(to_underlying(offered)));
        // Held and offered differ in each row of the table, so keeping the offered code means a
        // replacement.
        const bool replaced = kept == offered;

        a_request_status own = holding(held, "old");
        request_status_set_error(own, offered);
        EXPECT_EQ(own.code, kept);
        EXPECT_EQ(own.state, sqlstate_of(kept));
        // Each argument ends in a zero byte, which the sv literals keep in the comparison.
        EXPECT_EQ(own.argument_block(), replaced ? ""sv : "old\0"sv);

        a_request_status from_server = holding(held, "old");
        EXPECT_EQ(request_status_set_codes(from_server, {.code = offered}), replaced);
        EXPECT_EQ(from_server.code, kept);

        a_request_status destination = holding(held, "old");
        a_request_status source = holding(offered, "new");
        request_status_take(destination, source);
        EXPECT_EQ(destination.state, sqlstate_of(kept));
        EXPECT_EQ(destination.argument_block(), replaced ? "new\0"sv : "old\0"sv);
        // The source gives up its arguments even when the destination keeps its own.
        EXPECT_EQ(source.argument_block(), "");
    }
}

TEST_F(RequestStatus, LosesAllArgumentsWhenOneFindsNoMemory) {
    a_request_status status = holding(sqlcode::charset_unsupported, "first");
    // Starts only now, so that the first argument is stored before memory fails.
    const test::FailingAllocation failing{qv_checked_state};
    EXPECT_FALSE(request_status_add_param(status, std::string_view{"a second argument that needs more room"}));
    EXPECT_EQ(status.argument_block(), "");
}

TEST_F(RequestStatus, EveryRowOfTheErrorTableHasATextAndAStateOfItsKind) {
    std::ignore = client->load_language();
    int rows = 0;
    for (int32_t number = -1200; number <= 300; ++number) {
        const a_error_table_row* row = find_error_entry(sqlcode{number});
        if (row == nullptr) continue;
        ++rows;
        EXPECT_EQ(to_underlying(row->code), number);
        // Zero and positive codes go with states up to 02000, negative ones with states above it.
        EXPECT_EQ(row->state > sqlstate_pack("02000"), number < 0) << number;
        EXPECT_NE(msg_text(client->messages, row->message), "") << number;
    }
    EXPECT_EQ(rows, 83);
    EXPECT_STREQ(sqlstate_of(sqlcode::init_failed).data(), "WW024");
    // This fits six bits a character with '0' as 0: three characters follow the 2, and 2 << 18 is
    // 0x80000.
    EXPECT_EQ(sqlstate_pack("02000"), 0x80000U);
}

TEST(WorkerResult, MergingKeepsTheMoreSevere) {
    using enum worker_result;
    const worker_result by_severity[] = {
        ok, warning, error, cancelled, runtime_failure, protocol_error, connection_lost};
    for (size_t mild = 0; mild < std::size(by_severity); ++mild) {
        // Starts at mild, so that equal results are merged too; the order of the arguments must
        // not matter.
        for (size_t severe = mild; severe < std::size(by_severity); ++severe) {
            EXPECT_EQ(i_cs_MergeResult(by_severity[mild], by_severity[severe]), by_severity[severe]);
            EXPECT_EQ(i_cs_MergeResult(by_severity[severe], by_severity[mild]), by_severity[severe]);
        }
    }
    EXPECT_EQ(i_cs_MergeResult(connection_lost, interrupted), interrupted);
}

}  // namespace
}  // namespace qv
