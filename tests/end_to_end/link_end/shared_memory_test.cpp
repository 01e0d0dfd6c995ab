// Replies over shared memory from the test server, behind which it closes its mailbox at once, spoils its ring or ends
// its process. All of the reply is read; only the request after it meets the loss.
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "end_to_end/link_end/server_replies.h"
#include "support/test_server.h"

namespace qv::test {
namespace {

// The largest packets, so that a reply of several fits the ring at once.
const std::string largest_packets = ";CBSIZE=16000";

const ReplyCase any_replies[] = {
    {"LongValueOfFourPackets", nothing, long_value<40'000>},
    {"LongValueOf1000000Bytes", nothing, long_value<1'000'000>},
    {"ArrayOf1000Rows", open_rows, fetch_array},
    {"Refusal", nothing, execute_refused},
};

// A held reader makes no room in the ring, and the server waits for room before it ends the link.
const ReplyCase replies_that_fit_the_ring[] = {
    {"LongValueOfFourPackets", nothing, long_value<40'000>},
    {"Refusal", nothing, execute_refused},
};

struct Ending {
    const char* name;
    const char* way;      // the server's -end-by
    const char* outcome;  // of the request after the reply
    bool readers_held;    // until the library has noticed the end
    std::span<const ReplyCase> replies;
};

const Ending endings[] = {
    // The server posts the packets of its last reply that its ring takes, four of them, without waking the client,
    // then closes the mailbox and wakes it once: the client finds them together with the close. A reply of more
    // packets has the others taken first. Nothing needs to hold the reader back.
    {"ClosedMailbox", "close", loss_outcome, false, any_replies},
    // Behind the reply the server posts a packet that lies outside its section. The client cannot take it, which ends
    // the link as a communication error, but what came before it is read.
    {"SpoiledRing", "spoil", communication_error_outcome, false, any_replies},
    // The server's process ends right behind the reply, which it posts as usual. The library tells the request after
    // it that the server has gone.
    {"EndedServer", "exit", communication_error_outcome, true, replies_that_fit_the_ring},
};

struct SharedMemoryCase {
    const Ending* ending;
    const ReplyCase* reply;

    [[nodiscard]] std::string name() const { return std::string{ending->name} + reply->name; }
    friend void PrintTo(const SharedMemoryCase& one, std::ostream* out) { *out << one.name(); }
};

std::vector<SharedMemoryCase> every_ending_with_its_replies() {
    std::vector<SharedMemoryCase> cases;
    for (const Ending& ending : endings) {
        for (const ReplyCase& reply : ending.replies) cases.push_back({&ending, &reply});
    }
    return cases;
}

class LinkEndsBehindTheReplyOverSharedMemory : public testing::TestWithParam<SharedMemoryCase> {
protected:
    [[nodiscard]] static const Ending& ending() { return *GetParam().ending; }
    [[nodiscard]] static const ReplyCase& reply_case() { return *GetParam().reply; }

    TestServer server{"-end-after " + marker + " -end-by " + ending().way};
    Client client;
};

TEST_P(LinkEndsBehindTheReplyOverSharedMemory, TheWholeReplyIsReadAndTheNextRequestMeetsTheLoss) {
    ASSERT_EQ(client.connect(server.login() + largest_packets), 0) << client.message();
    ASSERT_NO_FATAL_FAILURE(reply_case().prepare(client));
    {
        std::optional<ReadersAwaitLinkEnd> held;
        if (ending().readers_held) held.emplace();
        reply_case().request(client);
    }
    client.execute("SELECT 1");
    EXPECT_EQ(client.outcome(), ending().outcome);
}

INSTANTIATE_TEST_SUITE_P(SharedMemory, LinkEndsBehindTheReplyOverSharedMemory,
                         testing::ValuesIn(every_ending_with_its_replies()),
                         [](const testing::TestParamInfo<SharedMemoryCase>& info) { return info.param.name(); });

// Three array fetches of 500 rows of text: the second one's prefetch asks for the rows behind row 1000, the first that
// hold the marker, and the link ends behind that reply. The third fetch takes the rows that it brought, fewer than 500,
// and then needs the server.
class PrefetchedRowsBeforeTheLinkEndedOverSharedMemory : public testing::TestWithParam<Ending> {
protected:
    static constexpr int32_t array_rows = 500;

    TestServer server{"-end-after " + marker + " -end-by " + GetParam().way};
    Client client;
};

TEST_P(PrefetchedRowsBeforeTheLinkEndedOverSharedMemory, AreStoredAndCountedByTheFetchThatMeetsTheLoss) {
    const std::string left_alone = "untouched";
    ASSERT_EQ(client.connect(server.login() + largest_packets), 0) << client.message();
    const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) ";
    const std::string query = numbers + "SELECT CASE WHEN i > 1000 THEN '" + marker + "' ELSE '' END || i FROM n";
    ASSERT_EQ(open(client, "c", prepare(client, query)), 0) << client.message();
    Variables array{QV_TYPE_TEXT, 30, array_rows};
    ASSERT_EQ(fetch(client, "c", array, 1, array_rows), 0) << client.message();
    ASSERT_EQ(fetch(client, "c", array, 1, array_rows), 0) << client.message();

    for (int32_t row = 0; row < array_rows; ++row) array[row].set_bytes(left_alone).indicator = untouched;
    {
        std::optional<ReadersAwaitLinkEnd> held;
        if (GetParam().readers_held) held.emplace();
        fetch(client, "c", array, 1, array_rows);
    }
    EXPECT_EQ(client.outcome(), GetParam().outcome);
    const int32_t stored = client.row_count();
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, array_rows);
    for (int32_t row = 0; row < array_rows; ++row) {
        const bool is_stored = row < stored;
        ASSERT_EQ(array[row].bytes(), is_stored ? marker + std::to_string(1001 + row) : left_alone) << "row " << row;
        ASSERT_EQ(array[row].indicator, is_stored ? 0 : untouched) << "row " << row;
    }
}

// Arrays of 300 rows of the marked text and a second text, which a short variable cuts behind row 1000: the first
// fetch's prefetch asks for rows 301 to 1300, and the link ends behind that reply. The fetch that takes the last of
// them warns that it cut values, and then meets the loss, which outweighs the warning.
TEST_P(PrefetchedRowsBeforeTheLinkEndedOverSharedMemory, AreReportedAsALossThoughTheirValuesWereCut) {
    constexpr int32_t rows = 300;
    ASSERT_EQ(client.connect(server.login() + largest_packets), 0) << client.message();
    const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) ";
    const std::string query = numbers + "SELECT CASE WHEN i > 1000 THEN '" + marker +
                              "' ELSE '' END || i, CASE WHEN i > 1000 THEN 'cut here' ELSE 'x' END FROM n";
    ASSERT_EQ(open(client, "c", prepare(client, query)), 0) << client.message();
    HostVariables array;
    for (int32_t row = 0; row < rows; ++row) {
        array.add(QV_TYPE_TEXT, 40);
        array.add(QV_TYPE_TEXT, 4);
    }
    ASSERT_EQ(fetch(client, "c", array, 1, rows), 0) << client.message();
    std::optional<ReadersAwaitLinkEnd> held;
    if (GetParam().readers_held) held.emplace();
    for (int32_t fetches = 0; fetches < 10; ++fetches) {
        fetch(client, "c", array, 1, rows);
        if (client.row_count() < rows) break;
    }
    EXPECT_EQ(client.outcome(), GetParam().outcome) << client.row_count() << " rows stored";
    EXPECT_GT(client.row_count(), 0);
    EXPECT_LT(client.row_count(), rows);
}

INSTANTIATE_TEST_SUITE_P(SharedMemory, PrefetchedRowsBeforeTheLinkEndedOverSharedMemory, testing::ValuesIn(endings),
                         [](const testing::TestParamInfo<Ending>& info) { return std::string{info.param.name}; });

}  // namespace
}  // namespace qv::test
