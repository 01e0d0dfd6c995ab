// A cancel that lands after a request was put and before it leaves throws the request away, so the server never moves
// the cursor for it: no row may then come twice, and the cursor stands where the cancelled call left it.
#include "../with_server.h"
#include "seam_cancel.h"

namespace qv::test {
namespace {

constexpr int32_t cancelled = -299;
constexpr int32_t row_count = 1000;

// The message that the library ends so many messages from now, the next by default, is cancelled by the checked
// library's seam between its put and its send.
class CancelBeforeSend : public SeamCancel {
public:
    explicit CancelBeforeSend(Client& client, int32_t message = 1)
        : SeamCancel{client, &CheckedState::messages_until_cancel, message} {}
};

class CancelledFetch : public WithServer {
protected:
    void SetUp() override {
        WithServer::SetUp();
        ASSERT_EQ(open(client, "c", prepare(client, with_numbers(row_count, "SELECT i FROM n"))), 0);
    }

    // The first row of an array fetch, or the SQLCODE times 1000.
    int32_t first_of(uint16_t rows, int32_t offset = 1) {
        Variables array{QV_TYPE_INT32, 0, rows};
        return fetch(client, "c", array, offset, rows) == 0 ? array[0].number<int32_t>() : client.code() * 1000;
    }

    int32_t cancelled_first_of(uint16_t rows, int32_t offset = 1) {
        const CancelBeforeSend cancel{client};
        return first_of(rows, offset);
    }

    // Rows 1 to 10 from the server, and 11 from the prefetched rows behind them, the rest of which stay cached.
    void stand_on_row_11() {
        ASSERT_EQ(first_of(10), 1);
        ASSERT_EQ(next_number(client, "c"), 11);
    }
};

TEST_P(CancelledFetch, ThatStoredRowsFromTheCacheGoesOnBehindTheLastOfThem) {
    ASSERT_EQ(first_of(10), 1);
    ASSERT_EQ(first_of(10), 11);
    // Rows 21 to 110 come from the prefetched rows, and the rest is to come from the server.
    EXPECT_EQ(cancelled_first_of(500), cancelled * 1000);
    EXPECT_EQ(first_of(500), 111);
    EXPECT_EQ(client.row_count(), 500);
}

TEST_P(CancelledFetch, TwiceInARowStillGoesOnBehindTheRowsStored) {
    ASSERT_EQ(first_of(10), 1);
    ASSERT_EQ(first_of(10), 11);
    EXPECT_EQ(cancelled_first_of(500), cancelled * 1000);
    // The position that the first cancel had to report again travels with this fetch, which is thrown away too.
    EXPECT_EQ(cancelled_first_of(500), cancelled * 1000);
    EXPECT_EQ(first_of(500), 111);
}

TEST_P(CancelledFetch, ThatStoredNothingLeavesTheCursorWhereItStood) {
    stand_on_row_11();
    // Relative, through all the cached rows and on to the server; absolute, straight to the server.
    EXPECT_EQ(cancelled_first_of(1, 200), cancelled * 1000);
    EXPECT_EQ(next_number(client, "c"), 12);
    EXPECT_EQ(next_number(client, "c"), 13);
    {
        const CancelBeforeSend cancel{client};
        Variables row{QV_TYPE_INT32};
        dbpp_fetch(client, "c", QV_FETCH_ABSOLUTE, 500, row, 0, 0);
        EXPECT_EQ(client.code(), cancelled);
    }
    EXPECT_EQ(next_number(client, "c"), 14);
    // A move over several rows without variables.
    {
        const CancelBeforeSend cancel{client};
        EXPECT_EQ(fetch(client, "c", nullptr, 1, 5), cancelled);
    }
    EXPECT_EQ(next_number(client, "c"), 15);
}

TEST_P(CancelledFetch, WithoutVariablesLeavesGetDataOnTheRowWhereItStood) {
    ASSERT_EQ(first_of(10), 1);
    ASSERT_EQ(fetch(client, "c", nullptr), 0);
    {
        const CancelBeforeSend cancel{client};
        EXPECT_EQ(fetch(client, "c", nullptr, 150), cancelled);
    }
    Variables piece{QV_TYPE_INT32};
    EXPECT_EQ(get_data(client, "c", 1, piece), 0) << client.message();
    EXPECT_EQ(piece[0].number<int32_t>(), 11);
    EXPECT_EQ(next_number(client, "c"), 12);
}

// Other requests carry the position that the cursor reached in the cache; the server must still learn it.
TEST_P(CancelledFetch, OfAnotherRequestStillLetsTheServerLearnThePosition) {
    stand_on_row_11();
    {
        const CancelBeforeSend cancel{client};
        db_ping_server(client, 0, nullptr, nullptr);
        EXPECT_EQ(client.code(), cancelled);
    }
    Variables piece{QV_TYPE_INT32};
    {
        const CancelBeforeSend cancel{client};
        EXPECT_EQ(get_data(client, "c", 1, piece), cancelled);
    }
    EXPECT_EQ(get_data(client, "c", 1, piece), 0) << client.message();
    EXPECT_EQ(piece[0].number<int32_t>(), 11);
    EXPECT_EQ(next_number(client, "c"), 12);
}

// The fetch has stored rows up to one that failed, and takes the server back to that row; a cancel throws that move
// away.
TEST_P(WithServer, ACancelledMoveBackToARowThatFailedIsMadeAgain) {
    const std::string query = with_numbers(10, "SELECT i, CASE WHEN i = 3 THEN NULL ELSE 'x' END FROM n");
    ASSERT_EQ(open(client, "c", prepare(client, query)), 0);
    HostVariables array;
    for (int row = 0; row < 5; ++row) {
        array.add(QV_TYPE_INT32);
        array.add(QV_TYPE_TEXT, 2).has_indicator = false;
    }
    {
        const CancelBeforeSend cancel{client, 2};
        EXPECT_EQ(fetch(client, "c", array, 1, 5), cancelled);
    }
    EXPECT_EQ(fetch(client, "c", array, 1, 5), 0) << client.message();
    EXPECT_EQ(array[0].number<int32_t>(), 4);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Over, WithServer, testing::ValuesIn(server_links), testing::PrintToStringParamName());
INSTANTIATE_TEST_SUITE_P(Over, CancelledFetch, testing::ValuesIn(server_links), testing::PrintToStringParamName());

}  // namespace qv::test
