// Rows that a cursor's prefetch brought before the server ended the link. The fetches that the cache can serve deliver
// them; only the request that needs the server meets the loss.
#include <atomic>
#include <memory>
#include <string>
#include <tuple>

#include <gmock/gmock.h>

#include "end_to_end/link_end/held_readers.h"
#include "end_to_end/link_end/link_ends.h"
#include "end_to_end/statements/cursor_items.h"

namespace qv::test {
namespace {

using testing::HasSubstr;

constexpr int32_t last_prefetched = 11;
constexpr int32_t not_found = 100 * 1000;

// The next fetch gets row 1 and the prefetched rows in one reply, right behind which the server closes the link. The
// fetch returns once the library knows that the link has ended.
void fetch_first_row_as_the_link_ends(Session& session, const char* cursor, const Items& prefetched) {
    const Items reply = part(1, 1) + prefetched;
    session.on_request([reply](Conversation& server, const Incoming& got) {
        EXPECT_EQ(got.items().back().tag, request::prefetch);
        server.answer(reply);
        server.close();
    });
    const ReadersAwaitLinkEnd held;
    EXPECT_EQ(next_number(session, cursor), 1);
}

// What moving the cursor onto its next row gives: the row's number, or the SQLCODE times 1000, as next_number does.
int32_t move_onto(Session& session, const char* cursor, int32_t number) {
    return fetch(session, cursor, nullptr) == 0 ? number : session.code() * 1000;
}

// The reply to the prefetch that went with the first fetch: rows 2 to 11, and then more to come or the end of the rows.
struct PrefetchCase {
    const char* name;
    Items prefetched;
    bool rows_end;
};

const PrefetchCase prefetch_cases[] = {
    {"MoreRowsToCome", part(2, last_prefetched), false},
    {"EndOfRows", rows(2, last_prefetched).end().status(row_not_found), true},
};

// How the fetches after the first one take their rows. Into a variable they are read straight from the prefetch reply.
// A fetch that only moves the cursor takes the whole reply into the cache, from which the fetches behind it are served,
// whether they move too or fill a variable.
enum class taking : uint8_t { into_variable, moving, into_variable_after_a_move };

class PrefetchedRowsBeforeTheLinkEnded : public testing::TestWithParam<std::tuple<PrefetchCase, taking>> {
protected:
    PrefetchedRowsBeforeTheLinkEnded() { session.open("c", cursor_id); }

    [[nodiscard]] static const PrefetchCase& prefetch_case() { return std::get<0>(GetParam()); }
    [[nodiscard]] static taking way() { return std::get<1>(GetParam()); }

    int32_t take_row(int32_t number) {
        const bool moves = way() == taking::moving || (way() == taking::into_variable_after_a_move && number == 2);
        return moves ? move_onto(session, "c", number) : next_number(session, "c");
    }

    Session session;
};

TEST_P(PrefetchedRowsBeforeTheLinkEnded, AreAllFetchedAndOnlyTheServerIsMissed) {
    fetch_first_row_as_the_link_ends(session, "c", prefetch_case().prefetched);
    for (int32_t number = 2; number <= last_prefetched; ++number)
        ASSERT_EQ(take_row(number), number) << session.outcome() << " at row " << number;

    const int32_t after = take_row(last_prefetched + 1);
    if (prefetch_case().rows_end) {
        EXPECT_EQ(after, not_found);
        session.execute("next");
    }
    EXPECT_EQ(session.outcome(), loss_outcome);
    session.expect_disconnected();
}

std::string case_name(const testing::TestParamInfo<PrefetchedRowsBeforeTheLinkEnded::ParamType>& info) {
    const auto& [prefetched, way] = info.param;
    const char* const ways[] = {"IntoAVariable", "Moving", "IntoAVariableAfterAMove"};
    return std::string{prefetched.name} + ways[static_cast<size_t>(way)];
}

INSTANTIATE_TEST_SUITE_P(Tcp, PrefetchedRowsBeforeTheLinkEnded,
                         testing::Combine(testing::ValuesIn(prefetch_cases),
                                          testing::Values(taking::into_variable, taking::moving,
                                                          taking::into_variable_after_a_move)),
                         case_name);

// Another cursor has moved through rows of its own cache when the link ends, and the server never learns of it. That
// report cannot go out any more, but the rows that arrived for the first cursor are still taken.
TEST(PrefetchedRowsOfOneCursorBeforeTheLinkEnded, AreAllFetchedThoughAnotherCursorsMovesWentUnreported) {
    Session session;
    session.open("c", cursor_id);
    session.open("d", cursor_id + 1);
    session.answer(part(1, 1) + part(2, last_prefetched));
    ASSERT_EQ(next_number(session, "d"), 1);
    fetch_first_row_as_the_link_ends(session, "c", part(2, last_prefetched));
    ASSERT_EQ(next_number(session, "d"), 2) << session.outcome();

    for (int32_t number = 2; number <= last_prefetched; ++number)
        ASSERT_EQ(move_onto(session, "c", number), number) << session.outcome() << " at row " << number;
    move_onto(session, "c", last_prefetched + 1);
    EXPECT_EQ(session.outcome(), loss_outcome);
    session.expect_disconnected();
}

constexpr int32_t array_rows = 500;
// Where the row count of a prefetch request lies: behind the cursor, the spare budget and the fetch size.
constexpr size_t prefetch_rows_at = 10;

// The rows that a request asks to be prefetched, the last of its items.
uint16_t prefetched_rows(const Incoming& request) {
    const Item& last = request.items().back();
    EXPECT_EQ(last.tag, request::prefetch);
    return last.tag == request::prefetch ? last.at<uint16_t>(prefetch_rows_at) : 0;
}

// The reply to the prefetch that went with the second array fetch, of rows 1001 on: so many arrive whole, and maybe a
// part of the next.
struct CutCase {
    const char* name;
    int32_t whole_rows;
    bool partial_row;
};

const CutCase cut_cases[] = {
    {"APartOfTheFirstRow", 0, true},
    {"RowsAndAPartOfOne", 123, true},
    {"RowsOnly", 150, false},
};

class PrefetchReplyCutByTheLinkEnd : public LinkEndTest<CutCase> {
protected:
    PrefetchReplyCutByTheLinkEnd() { session.open("c", cursor_id); }

    void SetUp() override {
        ASSERT_THAT(read_file("connect.log"), HasSubstr("Using version " + std::string{socket_version(way())}));
    }

    // The first fetch gets rows 1 to 500 and the rows that its prefetch asks for. Returns the number of the last.
    int32_t fetch_first_array(HostVariables& array) {
        auto last = std::make_shared<std::atomic<int32_t>>(0);
        session.on_request([last](Conversation& server, const Incoming& got) {
            *last = array_rows + prefetched_rows(got);
            server.answer(part(1, array_rows) + part(array_rows + 1, *last));
        });
        EXPECT_EQ(fetch(session, "c", array, 1, array_rows), 0) << session.message();
        return *last;
    }

    // The second fetch gets the rest of its rows up to 1000 and the arriving part of its prefetch's reply, whose
    // message never ends, behind which the link ends.
    void fetch_second_array_as_the_link_ends(HostVariables& array, int32_t first) {
        const int32_t arriving = 1000 + reply_case().whole_rows;
        Items reply = part(first, 1000) + rows(1001, arriving);
        if (reply_case().partial_row) reply.number(value_tag::int32, arriving + 1);
        session.on_request([reply, arriving, end = end()](Conversation& server, const Incoming& got) {
            EXPECT_GT(prefetched_rows(got), arriving - 1000) << "rows that were not asked for";
            send_and_end(server, reply, end, false);
        });
        EXPECT_EQ(fetch(session, "c", array, 1, array_rows), 0) << session.message();
    }

    SocketLibrary socket_library{way()};
    Session session{{}, "LOG=connect.log"};
};

// The second fetch takes the prefetched rows and the rest of its own, up to row 1000. The third, which reads nothing
// until the library knows that the link has ended, takes the rows behind them that arrived whole.
TEST_P(PrefetchReplyCutByTheLinkEnd, TheFetchThatMeetsTheLossStoresAndCountsTheWholeRowsThatArrived) {
    Variables array{QV_TYPE_INT32, 0, array_rows};
    const int32_t prefetched_up_to = fetch_first_array(array);
    ASSERT_LT(prefetched_up_to, 1000) << "the second fetch must ask the server";
    fetch_second_array_as_the_link_ends(array, prefetched_up_to + 1);
    ASSERT_NO_FATAL_FAILURE(expect_numbers(array, array_rows, array_rows + 1));

    mark_untouched(array);
    {
        const ReadersAwaitLinkEnd held;
        fetch(session, "c", array, 1, array_rows);
    }
    EXPECT_EQ(session.outcome(), loss_outcome);
    EXPECT_EQ(session.row_count(), reply_case().whole_rows);
    expect_numbers(array, reply_case().whole_rows, 1001);
    session.expect_disconnected();
}

INSTANTIATE_TEST_SUITE_P(Tcp, PrefetchReplyCutByTheLinkEnd, with_every_end_and_way(cut_cases), reply_end_and_way_name);

}  // namespace
}  // namespace qv::test
