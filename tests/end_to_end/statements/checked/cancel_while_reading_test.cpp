// A cancel that lands while a fetch reads rows that the server has sent already. The fetch reports the cancel, counts
// and keeps whole the rows that it stored, and leaves the cursor on the last of them, or where it stood when it stored
// none; the next fetch begins right behind that. When the fetch's own request had left, nobody knows where the server's
// cursor stands: the calls on the current row are refused until a fetch has moved the cursor.
#include <string>

#include "../with_server.h"
#include "seam_cancel.h"

namespace qv::test {
namespace {

constexpr int32_t cancelled = -299;
constexpr int32_t array_rows = 500;

// The cancel lands in front of the how-manyth packet that the fetch takes from its queue.
class CancelWhileReading : public SeamCancel {
public:
    CancelWhileReading(Client& client, int32_t packet)
        : SeamCancel{client, &CheckedState::packets_until_cancel, packet} {}
};

// The packets that readers take from their queues while `call` runs, none of them cancelled.
template <class Call>
int32_t packets_taken(Call call) {
    constexpr int32_t never = 1'000'000;
    dll_checked_state()->packets_until_cancel = never;
    call();
    return never - dll_checked_state()->packets_until_cancel.exchange(0);
}

class CancelledRead : public WithServer {
protected:
    void open_numbers(const std::string& parameters) {
        ASSERT_NO_FATAL_FAILURE(connect(parameters));
        ASSERT_EQ(open(client, "c", prepare(client, with_numbers(3000, "SELECT i FROM n"))), 0) << client.message();
    }
};

// Where the third array fetch of 500 is cancelled, and with what prefetch.
struct ArrayCase {
    const char* parameters;  // of the connection
    int32_t packet;
    bool rows_first;    // some of the rows lie in front of that packet
    bool request_left;  // the fetch asked the server for its rows
};

const ArrayCase array_cases[] = {
    // The first fetch brings rows 1 to 1500, the second takes rows up to 1000 of them, and the packet in which row
    // 1001 lies is the second fetch's already. So every packet that the third one takes lies behind some of its rows.
    {"", 1, true, false},
    {"", 2, true, false},
    {"", 3, true, false},
    // A prefetch of one array: the third fetch asks for rows 1001 to 1500 in a reply of their own.
    {"PROWS=1", 1, false, true},
    {"PROWS=1", 2, true, true},
};

TEST_P(CancelledRead, OfAnArrayFromAPrefetchReplyCountsTheRowsStoredAndGoesOnBehindThem) {
    for (const ArrayCase& one : array_cases) {
        SCOPED_TRACE(std::string{one.parameters} + " cancelled in front of packet " + std::to_string(one.packet));
        ASSERT_NO_FATAL_FAILURE(open_numbers(one.parameters));
        Variables array{QV_TYPE_INT32, 0, array_rows};
        ASSERT_EQ(fetch(client, "c", array, 1, array_rows), 0) << client.message();
        ASSERT_EQ(fetch(client, "c", array, 1, array_rows), 0) << client.message();
        mark_untouched(array);
        {
            const CancelWhileReading cancel{client, one.packet};
            EXPECT_EQ(fetch(client, "c", array, 1, array_rows), cancelled);
        }
        const int32_t stored = client.row_count();
        if (one.rows_first) {
            EXPECT_GT(stored, 0);
            EXPECT_LT(stored, array_rows);
        } else {
            EXPECT_EQ(stored, 0);
        }
        expect_numbers(array, stored, 1001);
        if (one.request_left) {
            Variables piece{QV_TYPE_INT32};
            EXPECT_EQ(get_data(client, "c", 1, piece), -197);
            EXPECT_EQ(client.outcome(), "-197 24503");
            // The server's cursor stands where the server left it, and a fetch moves on from there.
            const int32_t next = next_number(client, "c");
            EXPECT_GT(next, 1000 + stored);
            EXPECT_EQ(get_data(client, "c", 1, piece), 0) << client.message();
            EXPECT_EQ(piece[0].number<int32_t>(), next);
        } else {
            EXPECT_EQ(next_number(client, "c", 0), 1000 + stored);
            EXPECT_EQ(next_number(client, "c"), 1001 + stored);
        }
    }
}

// With rows 2 to 1001 outstanding, a fetch from row 1 to row 1101 passes all of them before it asks the server.
TEST_P(CancelledRead, OfAMovePastAPrefetchReplyLeavesTheCursorWhereItStood) {
    ASSERT_NO_FATAL_FAILURE(open_numbers("PROWS=1000"));
    ASSERT_EQ(next_number(client, "c"), 1);
    // The packets behind the one that holds row 2, up to the one that holds row 1001.
    const int32_t reply_packets = packets_taken([this] { EXPECT_EQ(next_number(client, "c", 1000), 1001); });
    for (const int32_t packet : {1, 3, 6}) {
        SCOPED_TRACE("cancelled in front of packet " + std::to_string(packet));
        ASSERT_LE(packet, reply_packets) << "the cancel would not land inside the reply";
        ASSERT_NO_FATAL_FAILURE(open_numbers("PROWS=1000"));
        ASSERT_EQ(next_number(client, "c"), 1);
        Variables row{QV_TYPE_INT32};
        mark_untouched(row);
        {
            const CancelWhileReading cancel{client, packet};
            EXPECT_EQ(fetch(client, "c", row, 1100), cancelled);
        }
        EXPECT_EQ(client.row_count(), 0);
        expect_numbers(row, 0, 0);
        EXPECT_EQ(next_number(client, "c", 0), 1);
        EXPECT_EQ(next_number(client, "c"), 2);
    }
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Over, CancelledRead, testing::ValuesIn(server_links), testing::PrintToStringParamName());

}  // namespace qv::test
