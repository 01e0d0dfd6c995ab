// The prefetched rows and the cache are invisible: the same fetches over the same rows give the same codes, counters,
// rows and cursor position whatever the prefetching, and whether the end of the rows comes as a row or in a tail. A
// cursor that moves forward only, and a fetch that bypasses the cache, are no exception. Nor does the prefetching
// choose the row on which the calls on the current row act.
#include <gmock/gmock.h>

#include <functional>
#include <vector>

#include "with_server.h"

namespace qv::test {
namespace {

struct Prefetching {
    const char* name;
    const char* connection_parameters;
    // Where the server puts the end of the rows in a prefetch reply.
    const char* end_of_prefetch;
    uint32_t open_flags;
};

constexpr Prefetching every_prefetching[] = {
    {"default", "", "tail", 0},
    {"with the end as a row", "", "row", 0},
    {"with more rows at a time", "PrefetchRows=50", "tail", 0},
    {"of no rows", "PrefetchRows=0", "tail", 0},
    {"off", "DisableMultiRowFetch=YES", "tail", 0},
    {"off for the cursor", "", "tail", QV_OPEN_NO_PREFETCH},
};

// How the cursor is opened and fetched from, apart from its prefetching.
struct Moving {
    const char* name;
    uint32_t open_flags;
    uint16_t fetch_options;
};

constexpr Moving scrolling{"scrolling", 0, 0};
constexpr Moving every_moving[] = {
    scrolling,
    {"forward only", QV_OPEN_FORWARD_ONLY, 0},
    {"scrolling past the cache", 0, QV_FETCH_BYPASS_CACHE},
    {"forward only past the cache", QV_OPEN_FORWARD_ONLY, QV_FETCH_BYPASS_CACHE},
};

constexpr int32_t row_count = 5;

class FetchPaths : public WithServer {
protected:
    // Opens the cursor "c" anew over the query, prefetching as `how` says, for the fetches to move as `moving` says.
    void open_with(const Prefetching& how, const std::string& query, const Moving& moving = scrolling) {
        connect(how.connection_parameters);
        Variables option{QV_TYPE_TEXT, 10};
        option[0].set_bytes(how.end_of_prefetch);
        dbpp_setoption(client, 0, nullptr, "end_of_prefetch", option);
        ASSERT_EQ(client.code(), 0) << client.message();
        fetch_options_ = moving.fetch_options;
        ASSERT_EQ(open(client, "c", prepare(client, query), how.open_flags | moving.open_flags), 0) << client.message();
    }

    // A fetch of so many rows of the numbers and, when `text_length` is given, of a text of that length: the SQLCODE,
    // the SQLSTATE, sqlerrd[2] and the numbers of the rows that it counts.
    std::string fetch_numbers(int32_t offset, uint16_t rows, int32_t text_length = 0, bool text_indicator = true) {
        HostVariables array;
        for (uint16_t row = 0; row < rows; ++row) {
            array.add(QV_TYPE_INT32);
            if (text_length > 0) array.add(QV_TYPE_TEXT, text_length).has_indicator = text_indicator;
        }
        const size_t columns = text_length > 0 ? 2 : 1;
        dbpp_fetch_array(client, "c", QV_FETCH_RELATIVE, offset, array, 0, fetch_options_, rows);
        std::string outcome = client.outcome() + " " + std::to_string(client.row_count()) + " [";
        // On "not found" sqlerrd[2] counts how far past the end the fetch went.
        const bool rows_came = (client.code() >= 0 && client.code() != 100) || client.code() == -181;
        for (int32_t row = 0; rows_came && row < std::min<int32_t>(client.row_count(), rows); ++row)
            outcome += (row > 0 ? " " : "") + std::to_string(array[row * columns].number<int32_t>());
        return outcome + "]";
    }

    using Step = std::pair<int32_t, uint16_t>;  // offset and rows

    // The outcome of each step on each prefetching, which must all be the same.
    std::vector<std::string> run_everywhere(const std::string& query, const std::vector<Step>& steps,
                                            int32_t text_length = 0, bool text_indicator = true,
                                            const Moving& moving = scrolling) {
        std::vector<std::string> first;
        for (const Prefetching& how : every_prefetching) {
            SCOPED_TRACE(how.name);
            open_with(how, query, moving);
            std::vector<std::string> outcomes;
            for (const auto& [offset, rows] : steps)
                outcomes.push_back(fetch_numbers(offset, rows, text_length, text_indicator));
            if (first.empty()) first = outcomes;
            EXPECT_EQ(outcomes, first) << "prefetching " << how.name;
        }
        return first;
    }

private:
    uint16_t fetch_options_ = 0;
};

TEST_P(FetchPaths, AValueCutOnTheWayToTheEndIsReportedAndTheEndStillCounts) {
    // Row 3 has a text that its variable of 6 bytes cuts.
    const std::string query =
        with_numbers(row_count, "SELECT i, CASE WHEN i = 3 THEN 'longer text' ELSE 'short' END FROM n");
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> outcomes;
    };
    const Case cases[] = {
        {"one array for all rows", {{1, 7}, {1, 1}}, {"101 01004 5 [1 2 3 4 5]", "100 02000 1 []"}},
        {"an array from the rows behind the first",
         {{1, 1}, {1, 7}, {1, 1}},
         {"0 00000 1 [1]", "101 01004 4 [2 3 4 5]", "100 02000 1 []"}},
        {"an array short of the end",
         {{1, 1}, {1, 3}, {1, 3}},
         {"0 00000 1 [1]", "101 01004 3 [2 3 4]", "0 00000 1 [5]"}},
        {"one row at a time",
         {{1, 1}, {1, 1}, {1, 1}, {1, 1}},
         {"0 00000 1 [1]", "0 00000 1 [2]", "101 01004 1 [3]", "0 00000 1 [4]"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_THAT(run_everywhere(query, test.steps, 6), testing::ElementsAreArray(test.outcomes));
    }
}

// Each row is delivered once or reported once: a fetch ends on the row that fails, and the next one begins behind it,
// also on a cursor that moves forward only, to which the server may have sent the rows behind that row.
TEST_P(FetchPaths, ARowThatFailsLosesNoRowBehindIt) {
    for (const Moving& moving : every_moving) {
        for (const int32_t failing : {1, 3, row_count}) {
            // The failing row has a NULL for a variable without an indicator.
            const std::string query = with_numbers(
                row_count, "SELECT i, CASE WHEN i = " + std::to_string(failing) + " THEN NULL ELSE 'x' END FROM n");
            for (const uint16_t rows : {1, 2, 5}) {
                SCOPED_TRACE(std::string{moving.name} + ", row " + std::to_string(failing) + " fails, arrays of " +
                             std::to_string(rows));
                // What the fetches must give, row after row: a fetch stops on the failing row, and one that meets the
                // end leaves variables without indicators for the rows that it did not get.
                std::vector<std::string> expected;
                bool behind_the_end = false;
                for (int32_t next = 1; next <= row_count;) {
                    const int32_t last = std::min({next + rows - 1, row_count, next <= failing ? failing : row_count});
                    behind_the_end = last - next + 1 < rows && last != failing;
                    std::string numbers;
                    for (int32_t row = next; row <= last; ++row)
                        numbers += (row > next ? " " : "") + std::to_string(row);
                    const bool fails = last == failing || behind_the_end;
                    expected.push_back(std::string{fails ? "-181 22002 " : "0 00000 "} +
                                       std::to_string(last - next + 1) + " [" + numbers + "]");
                    next = last + 1;
                }
                // How far past the end the last fetch went: from the last row 0, from behind it 1.
                expected.push_back(behind_the_end ? "100 02000 1 []" : "100 02000 0 []");
                const std::vector<Step> steps(expected.size(), Step{1, rows});
                EXPECT_THAT(run_everywhere(query, steps, 2, false, moving), testing::ElementsAreArray(expected));
            }
        }
    }
}

// Right after a fetch that ended on a row that failed, a call on the current row acts on that row. A cursor that
// moves forward only may instead refuse the call, as the server may have gone on behind that row; it never acts on
// another.
TEST_P(FetchPaths, ACallOnTheCurrentRowAfterARowThatFailedActsOnThatRowOrOnNone) {
    constexpr int32_t failing = 3;
    run("CREATE TABLE t (i INT, s TEXT)");
    for (int32_t row = 1; row <= row_count; ++row)
        run("INSERT INTO t VALUES (" + std::to_string(row) + (row == failing ? ", NULL)" : ", 'x')"));
    dbpp_commit(client, 0);
    ASSERT_EQ(client.code(), 0) << client.message();

    const auto rows_left = [&] {
        const std::string outcome = client.outcome();
        return outcome + " " + text_of("SELECT group_concat(i) FROM (SELECT i FROM t ORDER BY _rowid_)");
    };
    struct Call {
        const char* name;
        // Its outcome when it acts on the failed row and when it is refused; for a change, with the numbers of the
        // rows that the table then holds.
        const char* on_the_row;
        const char* refused;
        std::function<std::string()> make;
    };
    const Call calls[] = {
        {"get data", "0 00000 3", "-197 24503",
         [&] {
             Variables number{QV_TYPE_INT32};
             get_data(client, "c", 1, number);
             return client.outcome() + (client.code() == 0 ? " " + std::to_string(number[0].number<int32_t>()) : "");
         }},
        {"delete", "0 00000 1,2,4,5", "-197 24503 1,2,3,4,5",
         [&] {
             dbpp_delete(client, "c", nullptr, nullptr);
             return rows_left();
         }},
        {"update", "0 00000 1,2,33,4,5", "-197 24503 1,2,3,4,5",
         [&] {
             HostVariables changed;
             changed.add(QV_TYPE_INT32).set_number(33);
             changed.add(QV_TYPE_TEXT, 2).set_bytes("y");
             dbpp_update(client, "c", changed);
             return rows_left();
         }},
    };
    for (const Moving& moving : every_moving) {
        for (const uint16_t rows : {1, 2, 5}) {
            for (const Call& call : calls) {
                for (const Prefetching& how : every_prefetching) {
                    SCOPED_TRACE(std::string{call.name} + " " + moving.name + " after arrays of " +
                                 std::to_string(rows) + ", prefetching " + how.name);
                    open_with(how, "SELECT i, s FROM t", moving);
                    std::string fetched;
                    for (int32_t fetches = 0; fetches < row_count && client.code() == 0; ++fetches)
                        fetched = fetch_numbers(1, rows, 2, false);
                    ASSERT_THAT(fetched, testing::StartsWith("-181 22002"));
                    std::vector<std::string> allowed{call.on_the_row};
                    if ((moving.open_flags & QV_OPEN_FORWARD_ONLY) != 0) allowed.emplace_back(call.refused);
                    EXPECT_THAT(call.make(), testing::AnyOfArray(allowed));
                    dbpp_rollback(client, 0);
                }
            }
        }
    }
}

TEST_P(FetchPaths, AnArrayThatReachesTheEndLeavesTheCursorBehindTheLastRow) {
    const std::string query = with_numbers(row_count, "SELECT i FROM n");
    const std::vector<std::string> arrays = {"0 00000 3 [1 2 3]", "0 00000 2 [4 5]"};
    struct Probe {
        std::vector<Step> steps;
        std::vector<std::string> outcomes;
    };
    const Probe probes[] = {
        {{{0, 1}}, {"100 02000 0 []"}},
        {{{-1, 1}, {1, 1}}, {"0 00000 1 [5]", "100 02000 0 []"}},
        {{{1, 1}, {-2, 1}}, {"100 02000 1 []", "0 00000 1 [4]"}},
    };
    for (const Probe& probe : probes) {
        std::vector<Step> steps{{1, 3}, {1, 3}};
        steps.insert(steps.end(), probe.steps.begin(), probe.steps.end());
        std::vector<std::string> expected = arrays;
        expected.insert(expected.end(), probe.outcomes.begin(), probe.outcomes.end());
        EXPECT_THAT(run_everywhere(query, steps), testing::ElementsAreArray(expected));
    }
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Over, FetchPaths, testing::ValuesIn(server_links), testing::PrintToStringParamName());

}  // namespace qv::test
