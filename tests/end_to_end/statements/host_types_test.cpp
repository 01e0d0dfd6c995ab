// Values on their way to the server and back.
#include "support/session.h"
#include "with_server.h"

namespace qv::test {
namespace {

// `value` holds the raw bytes of the variable, both as sent and as expected back, and `length`
// stays 0 for a type whose size is fixed. A decimal packs two numbers into `length`: 2 * 256 + 5
// stands beside a value of 3 bytes, which are five digits and a sign of half a byte each.
struct TypeCase {
    int16_t type;
    int32_t length;
    std::string value;
};

// A value comes back by four roads: as an output value, in a fetch's own reply, straight from a prefetch reply, and
// through the cache.
TEST_P(WithServer, EveryHostTypeMakesTheRoundTripAndSoDoesItsNull) {
    // The explicit size keeps the zero byte and what follows it; built from the literal alone, the
    // string would end after "bin".
    const std::string with_zero{"bin\0\xFF", 5};
    const TypeCase cases[] = {
        {QV_TYPE_DATE_TEXT, 11, "2026-01-31"},
        {QV_TYPE_TIME_TEXT, 20, "09:05:07"},
        {QV_TYPE_TIMESTAMP_TEXT, 30, "2026-01-31 09:05:07"},
        {QV_TYPE_TIMESTAMP_RECORD, 0, std::string{"0123456789\0\0cdef", 16}},
        {QV_TYPE_COUNTED_TEXT, 16, "fourteen bytes"},
        {QV_TYPE_PADDED_TEXT, 15, "fifteen bytes  "},
        {QV_TYPE_LONG_TEXT, 4000, varied_text(3000)},
        {QV_TYPE_TEXT, 300, varied_text(251)},
        {QV_TYPE_TEXT, 1, ""},
        {QV_TYPE_DOUBLE, 0, packed(-1.0 / 3)},
        {QV_TYPE_FLOAT, 0, packed(2.7F)},
        {QV_TYPE_DECIMAL, 2 * 256 + 5, "\x12\x34\x5C"},
        {QV_TYPE_DECIMAL, 2 * 256 + 29, std::string(14, '\x12') + "\x3D"},
        {QV_TYPE_INT8, 0, packed(uint8_t{200})},
        {QV_TYPE_INT16, 0, packed(int16_t{INT16_MIN})},
        {QV_TYPE_INT32, 0, packed(INT32_MIN)},
        {QV_TYPE_INT64, 0, packed(INT64_MIN)},
        {QV_TYPE_UINT16, 0, packed(uint16_t{UINT16_MAX})},
        {QV_TYPE_UINT32, 0, packed(UINT32_MAX)},
        {QV_TYPE_UINT64, 0, packed(UINT64_MAX - 1)},
        {QV_TYPE_BIT, 0, "\x01"},
        {QV_TYPE_COUNTED_BINARY, 40000, with_zero},
        {QV_TYPE_LONG_BINARY, 100, with_zero},
        {QV_TYPE_NTEXT, 10, "national"},
        {QV_TYPE_PADDED_NTEXT, 10, "national  "},
        {QV_TYPE_COUNTED_NTEXT, 12, "national"},
        {QV_TYPE_LONG_NTEXT, 8, "national"},
    };
    const uint16_t echo = prepare(client, "SELECT ?");
    // Rows 1 to 3 give the parameter back, and row 4 gives NULL because the CASE has no ELSE. One
    // opening thus yields values for three fetches and a null for the fourth.
    const uint16_t rows = prepare(client, with_numbers(4, "SELECT CASE WHEN i < 4 THEN ? END FROM n"));
    dbpp_declare(client, "c", nullptr, nullptr, &rows, 0);

    for (const TypeCase& one : cases) {
        SCOPED_TRACE(one.type);
        Variables input{one.type, one.length};
        input[0].set_bytes(one.value);
        // The indicator starts as 77, which is neither expected result, so a receive that leaves
        // it untouched fails the test. For a null the bytes are not compared.
        const auto expect_back = [&](auto receive, int16_t indicator) {
            Variables output{one.type, one.length};
            // Starting from zeros, the comparison of all 16 bytes does not depend on a byte that
            // the receive might leave unwritten.
            if (one.type == QV_TYPE_TIMESTAMP_RECORD) output[0].set_bytes(std::string(16, '\0'));
            output[0].indicator = 77;
            EXPECT_EQ(receive(output), 0) << client.message();
            EXPECT_EQ(output[0].indicator, indicator);
            EXPECT_TRUE(indicator < 0 || output[0].bytes() == one.value) << output[0].raw().substr(0, 40);
        };
        // `input` is captured by reference, so the indicator that is set to -1 further down
        // reaches the next execute without a new lambda.
        const auto executed = [&](SQLDA* output) { return execute(client, echo, input, output); };
        const auto fetched = [&](SQLDA* output) { return fetch(client, "c", output); };

        expect_back(executed, 0);
        ASSERT_EQ(reopen(client, "c", input), 0);
        expect_back(fetched, 0);
        expect_back(fetched, 0);
        // This changes only the executes that follow: the cursor was opened with the value, so its
        // third row still holds that.
        input[0].indicator = -1;
        // Besides testing the null, this execute is a request between two fetches. Prefetched rows
        // that are still unread have to go into the cache before its reply can be read, and the
        // next two fetches find them there.
        expect_back(executed, -1);
        expect_back(fetched, 0);
        expect_back(fetched, -1);
        ASSERT_EQ(close(client, "c"), 0);
    }
}

TEST_P(WithServer, ATruncatedValueTellsTheSizeItWouldHaveNeeded) {
    const struct {
        int16_t type;
        int32_t length;
        size_t value_length;
        // Bytes of the value that still fit. A variable of 10 keeps 9 beside a terminator, 8
        // beside a count of two bytes, and all 10 when it is padded or of a long type.
        size_t kept;
        // The value's length plus what the type adds, capped at 32767: for 12 bytes that is 13
        // with a terminator, 14 with a count, 12 when padded and 24 for a long type. A counted
        // binary of 32766 bytes would need 32768 and so reports 32767.
        int16_t indicator;
    } cases[] = {
        {QV_TYPE_TEXT, 10, 12, 9, 13},
        {QV_TYPE_TEXT, 10, 10, 9, 11},
        {QV_TYPE_TEXT, 10, 32767, 9, 32767},
        {QV_TYPE_DATE_TEXT, 10, 10, 9, 11},
        {QV_TYPE_NTEXT, 10, 12, 9, 13},
        {QV_TYPE_PADDED_TEXT, 10, 12, 10, 12},
        {QV_TYPE_PADDED_NTEXT, 10, 40000, 10, 32767},
        {QV_TYPE_COUNTED_TEXT, 10, 12, 8, 14},
        {QV_TYPE_COUNTED_BINARY, 2, 32766, 0, 32767},
        {QV_TYPE_COUNTED_NTEXT, 33000, 33000, 32998, 32767},
        {QV_TYPE_LONG_TEXT, 10, 12, 10, 24},
        {QV_TYPE_LONG_BINARY, 300, 32756, 300, 32767},
    };
    const uint16_t rows = prepare(client, with_numbers(2, "SELECT ? FROM n"));
    dbpp_declare(client, "c", nullptr, nullptr, &rows, 0);
    for (const auto& one : cases) {
        const std::string value = varied_text(one.value_length);
        // Room for the longest value of the table, 40000 bytes, so that nothing is cut on the way
        // in.
        Variables input{QV_TYPE_LONG_TEXT, 40000};
        input[0].set_bytes(value);
        ASSERT_EQ(reopen(client, "c", input), 0);
        for (const char* road : {"from the reply", "from the cache"}) {
            SCOPED_TRACE(std::to_string(one.type) + " " + road);
            Variables output{one.type, one.length};
            fetch(client, "c", output);
            EXPECT_EQ(client.outcome(), "101 01004");
            EXPECT_EQ(output[0].bytes(), value.substr(0, one.kept));
            EXPECT_EQ(output[0].indicator, one.indicator);
            // A request between the two fetches drives a prefetched second row out of the reply
            // and into the cache. Without it both rounds would take the same road.
            db_ping_server(client, 0, nullptr, nullptr);
        }
        ASSERT_EQ(close(client, "c"), 0);
    }
}

TEST_P(WithServer, MegabytesGoInWholeAndComeBackInPieces) {
    // Seven pieces cover 4,900,007 bytes, so the eighth is a short one of 99,993.
    constexpr int32_t piece_size = 700'001;
    const std::string value = varied_text(5'000'000);
    Variables whole{QV_TYPE_LONG_BINARY, static_cast<int32_t>(value.size())};
    whole[0].set_bytes(value);
    run("CREATE TABLE big (content BLOB)");
    ASSERT_EQ(execute_once(client, "INSERT INTO big VALUES (?)", whole), 0);
    ASSERT_EQ(open(client, "c", prepare(client, "SELECT content FROM big")), 0);
    // Without variables the fetch only moves onto the row; its value is left to get data.
    ASSERT_EQ(fetch(client, "c", nullptr), 0);

    std::string joined;
    Variables piece{QV_TYPE_LONG_BINARY, piece_size};
    // Each round asks from the offset reached so far, and a piece that was cut gives 101. The
    // second condition ends the loop even if the server went on reporting a cut after the last
    // byte.
    do {
        ASSERT_GE(get_data(client, "c", 1, piece, static_cast<uint32_t>(joined.size())), 0);
        // The full length is what remains from the offset on: 5,000,000 for the first piece and
        // 4,299,999 for the second.
        EXPECT_EQ(piece[0].full_length(), value.size() - joined.size());
        joined += piece[0].bytes();
    } while (client.code() == 101 && joined.size() < value.size());
    EXPECT_EQ(client.code(), 0);
    EXPECT_TRUE(joined == value);

    // Far beyond the prefetch budget, the row that was asked for is still kept for get data.
    whole[0].set_bytes("");
    // An offset of 0 fetches the row on which the cursor stands. `whole` was the input of the
    // INSERT and has to be emptied first, or the comparison would hold even if nothing arrived.
    ASSERT_EQ(fetch(client, "c", whole, 0), 0);
    EXPECT_TRUE(whole[0].bytes() == value);
}

TEST_P(WithServer, MemoryStaysFlatAndShortCachedValuesAllocateNothing) {
    constexpr int32_t rows = 30'000;
    connect("PrefetchRows=500");
    ASSERT_EQ(open(client, "c", prepare(client, with_numbers(rows, "SELECT i, printf('%14d', i) FROM n"))), 0);
    HostVariables row;
    row.add(QV_TYPE_INT32);
    row.add(QV_TYPE_TEXT, 15);
    const auto fetch_through = [&](int32_t from, int32_t to) {
        for (int32_t number = from; number <= to; ++number) {
            ASSERT_EQ(fetch(client, "c", row), 0);
            ASSERT_EQ(row[0].number<int32_t>(), number);
        }
    };
    // Without a checked state from the DLL the counters are those of this local, which nothing
    // changes, so both differences are 0 and the limits hold trivially.
    CheckedState unchecked;
    CheckedState& heap = dll_checked_state() != nullptr ? *dll_checked_state() : unchecked;

    // Four times the 500 rows of a prefetch go by before the counters are read, so buffers that
    // grow at the start are not counted.
    fetch_through(1, 2000);
    const int64_t bytes_before = heap.live_bytes;
    const int64_t allocations_before = heap.allocations;
    fetch_through(2001, rows);
    // Over 28,000 rows this is less than 5 bytes a row, so keeping even one short value of each
    // row would exceed it.
    EXPECT_LT(heap.live_bytes - bytes_before, 0x20000);
    // What little there is goes to packets.
    EXPECT_LT(heap.allocations - allocations_before, rows / 10);
    EXPECT_EQ(fetch(client, "c", row), 100);
}

}  // namespace
}  // namespace qv::test
