// Rows that a cursor's prefetch brought before the server ended the link. The fetches that the cache can serve deliver
// them; only the request that needs the server meets the loss.
#include <string>
#include <tuple>

#include <gmock/gmock.h>

#include "end_to_end/link_end/held_readers.h"
#include "end_to_end/link_end/link_ends.h"
#include "end_to_end/statements/cursor_items.h"

namespace qv::test {
namespace {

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

}  // namespace
}  // namespace qv::test
