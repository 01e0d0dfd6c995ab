// Fetches that end early, on a row that fails, a row that is not to be had or a cancel: every row that they store is
// counted and whole, and no later call acts on a row that the application never got.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cursor_items.h"

namespace qv::test {
namespace {

constexpr int16_t untouched = 77;
constexpr uint32_t all_cursors_closed = 0x20;

Items null_row() {
    return Items{}.item(tag::null).end_row();
}

Items get_data_request() {
    return Items{}.number(request::get_data, cursor_id, uint32_t{0}, uint16_t{1}) + integer_type() +
           Items{}.item(type_tag::none);
}

Items value_reply(int32_t number) {
    return Items{}.number(value_tag::int32, number).end().success();
}

// So many integer variables, whose indicators show whether a fetch has set them.
struct Array : Variables {
    explicit Array(int rows) : Variables{QV_TYPE_INT32, 0, rows} {
        for (int row = 0; row < rows; ++row) (*this)[row].indicator = untouched;
    }
};

// The calls that act on the current row, each of which must be refused without a word to the server.
void expect_current_row_refused(Session& session) {
    Variables one{QV_TYPE_INT32};
    one[0].set_number(7);
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"get data", [&] { get_data(session, "c", 1, one); }},
        {"delete", [&] { dbpp_delete(session, "c", nullptr, nullptr); }},
        {"update", [&] { dbpp_update(session, "c", one); }},
    };
    for (const auto& [name, call] : calls) {
        call();
        EXPECT_EQ(session.outcome(), "-197 24503") << name;
    }
}

// Answers the next request, which must be a fetch without a position report, with this row and, if it asks for more,
// with no more.
void serve_unmoved_row(Session& session, int32_t number) {
    session.on_request([=](Conversation& server, const Incoming& got) {
        bool fetches = false;
        for (const Item& item : got.items()) {
            EXPECT_NE(item.tag, request::position) << to_hex(got.bytes);
            fetches = fetches || item.tag == request::fetch;
        }
        EXPECT_TRUE(fetches) << to_hex(got.bytes);
        const bool wants_more = got.items().back().tag == request::prefetch;
        server.answer(part(number, number) + (wants_more ? part(1, 0) : Items{}));
    });
}

// A row of the cursor of two columns: an integer or NULL, and a counted text.
Items pair_row(std::optional<int32_t> number, std::string_view text) {
    Items row = number ? Items{}.number(value_tag::int32, *number) : Items{}.item(tag::null);
    return row.item(value_tag::varchar, text).end_row();
}

// Three rows of an integer with an indicator and a counted text; the third's integer has no indicator, and its NULL
// fails the row here.
class FailedRowOfTwoColumns : public CursorTest {
protected:
    FailedRowOfTwoColumns() : CursorTest{"", 0, 2} {
        for (int variable = 0; variable < 6; ++variable) {
            array.add(variable % 2 == 0 ? QV_TYPE_INT32 : QV_TYPE_COUNTED_TEXT, 10).indicator = untouched;
        }
        array[4].has_indicator = false;
    }

    static Items three_rows() { return pair_row({}, "one") + pair_row(2, "two") + pair_row({}, "three"); }

    // The first fetch gets a row of its own and leaves this prefetch reply outstanding.
    void start_with(const Items& prefetched) {
        HostVariables row;
        row.add(QV_TYPE_INT32);
        row.add(QV_TYPE_COUNTED_TEXT, 10);
        session.answer(pair_row(0, "zero").end().success() + prefetched);
        ASSERT_EQ(fetch(session, "c", row), 0);
        ASSERT_EQ(row[1].bytes(), "zero");
    }

    void fetch_three() {
        fetch(session, "c", array, 1, 3);
        EXPECT_EQ(session.outcome(), "-181 22002");
        EXPECT_EQ(session.row_count(), 3);
        EXPECT_EQ(array[0].indicator, -1);
        EXPECT_EQ(array[2].indicator, 0);
        EXPECT_EQ(array[2].number<int32_t>(), 2);
        const char* const texts[] = {"one", "two", "three"};
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(array[row * 2 + 1].bytes(), texts[row]) << row;
            EXPECT_EQ(array[row * 2 + 1].indicator, 0) << row;
        }
    }

    HostVariables array;
};

TEST_F(FailedRowOfTwoColumns, LeavesTheRowsReadFromTheFetchReplyWhole) {
    session.answer(three_rows().end().success() + (pair_row(4, "four") + pair_row(5, "five")).end().success());
    fetch_three();
    session.expect_in_step();
}

TEST_F(FailedRowOfTwoColumns, LeavesTheRowsReadFromAnOutstandingPrefetchReplyWhole) {
    start_with(three_rows().end().status(row_not_found));
    fetch_three();
}

TEST_F(FailedRowOfTwoColumns, LeavesTheRowsServedFromTheCacheWhole) {
    start_with(three_rows().end().status(row_not_found));
    ping();
    fetch_three();
}

using EarlyEnd = CursorTest;

// The server has sent the row behind the one that it failed, and is taken back to the failed one.
TEST_F(EarlyEnd, ARowThatTheServerFailsIsThePlaceOfTheNextFetch) {
    Array array{3};
    session.answer(rows(1, 1) + Items{}.number(value_tag::int32, 2).end_row(some_error) + rows(3, 3).end().success() +
                   part(4, 8));
    session.expect(no_new_bindings() + fetch_request(-1, 0, 0), Items{}.end().success());
    EXPECT_EQ(fetch(session, "c", array, 1, 3), -121);
    EXPECT_EQ(session.row_count(), 1);
    EXPECT_EQ(array[0].number<int32_t>(), 1);
    EXPECT_EQ(array[0].indicator, 0);
    serve_row(3, fetch_request());
    EXPECT_EQ(next(), 3);
}

// A server that will not go back to the row on which the array ended still stands on the last row that it sent. The
// rows between are lost, as the header says, and nobody may act on the current row until a fetch has moved the cursor.
TEST_F(EarlyEnd, AMoveBackThatTheServerRefusesLeavesNoCurrentRow) {
    const Status refused{-668, "HY000"};
    Array array{3};
    array[0].has_indicator = false;
    session.answer(null_row() + rows(2, 3).end().success() + part(4, 8));
    session.expect(no_new_bindings() + fetch_request(-2, 0, 0), Items{}.end().status(refused));
    fetch(session, "c", array, 1, 3);
    EXPECT_EQ(session.outcome(), "-181 22002");
    EXPECT_EQ(session.row_count(), 1);
    expect_current_row_refused(session);
    serve_row(4, fetch_request());
    EXPECT_EQ(next(), 4);
    Variables one{QV_TYPE_INT32};
    session.expect(get_data_request(), value_reply(4));
    EXPECT_EQ(get_data(session, "c", 1, one), 0);
    EXPECT_EQ(one[0].number<int32_t>(), 4);
}

// The end that the tail reports is a place that the server has passed too.
TEST_F(EarlyEnd, TheEndInTheTailIsAPlaceToComeBackFrom) {
    Array array{5};
    array[0].has_indicator = false;
    session.answer(null_row() + rows(2, 3).end().status(row_not_found) + Items{}.end().status(row_not_found));
    session.expect(no_new_bindings() + fetch_request(-3, 0, 0), Items{}.end().success());
    fetch(session, "c", array, 1, 5);
    EXPECT_EQ(session.outcome(), "-181 22002");
    EXPECT_EQ(session.row_count(), 1);
    serve_row(2, fetch_request());
    EXPECT_EQ(next(), 2);
}

// The rows behind an unavailable one came with the fetch, so the server already stands on the last of them. A cursor
// that only moves forward keeps them, as it keeps those behind any row that fails.
class UnavailableRow : public CursorTest {
protected:
    UnavailableRow() : CursorTest{"", QV_OPEN_FORWARD_ONLY} {}

    // An array of `rows_asked` ends on an unavailable row, the first of three that the server sends, behind the rows
    // that it has stored.
    void fetch_rows_from(int32_t first, uint16_t rows_asked, int32_t stored) {
        Array array{rows_asked};
        session.answer(Items{}.number(value_tag::int32, first).end_row(row_unavailable) +
                       rows(first + 1, first + 2).end().success() + part(1, 0));
        EXPECT_EQ(fetch(session, "c", array, 1, rows_asked), -197);
        EXPECT_EQ(session.row_count(), stored);
        expect_current_row_refused(session);
        EXPECT_EQ(next(), first + 1);
        expect_current_row_refused(session);
        EXPECT_EQ(next(), first + 2);
        Variables one{QV_TYPE_INT32};
        session.expect(get_data_request(), value_reply(first + 2));
        EXPECT_EQ(get_data(session, "c", 1, one), 0);
        EXPECT_EQ(one[0].number<int32_t>(), first + 2);
        serve_unmoved_row(session, first + 3);
        EXPECT_EQ(next(), first + 3);
    }
};

TEST_F(UnavailableRow, OnTheFirstFetchKeepsTheRowsBehindIt) {
    fetch_rows_from(1, 3, 0);
}

// The array begins with cached rows, and the cache keeps those behind the unavailable one.
TEST_F(UnavailableRow, ServesTheRowsBehindItWithoutReportingThem) {
    start_with(part(2, 3));
    ping();
    fetch_rows_from(4, 5, 2);
}

// The server has sent the rows behind the one that failed, but the reply closed the cursor, so there is nothing to take
// back.
TEST_F(EarlyEnd, AReplyThatClosesTheCursorGetsNoMoveBack) {
    Variables array{QV_TYPE_INT32, 0, 3};
    for (int row = 0; row < 3; ++row) array[row].has_indicator = false;
    session.answer(null_row() + rows(2, 3).end().success({{slot::reply_flags, all_cursors_closed}}) + part(4, 8));
    fetch(session, "c", array, 1, 3);
    EXPECT_EQ(session.outcome(), "-181 22002");
    EXPECT_EQ(next(), -170'000);
    session.expect_in_step();
}

// The move back may close all cursors; a statement that was to go with another of them then goes too.
TEST_F(EarlyEnd, AMoveBackThatClosesTheCursorsDropsTheStatementsThatGoWithThem) {
    constexpr uint32_t other_id = 10;
    const uint16_t statement = session.prepare(other_id, 0, QV_PREPARE_DROP_AFTER_USE);
    session.answer(Items{}.number(tag::cursor_id, other_id).success({{slot::columns, 1}}));
    ASSERT_EQ(open(session, "d", statement), 0);
    Variables array{QV_TYPE_INT32, 0, 3};
    for (int row = 0; row < 3; ++row) array[row].has_indicator = false;
    session.answer(null_row() + part(2, 3) + part(4, 8));
    session.expect(no_new_bindings() + fetch_request(-2, 0, 0),
                   Items{}.end().success({{slot::reply_flags, all_cursors_closed}}));
    fetch(session, "c", array, 1, 3);
    EXPECT_EQ(session.outcome(), "-181 22002");
    ping(Items{}.number(request::drop_statement, other_id));
    EXPECT_EQ(next_number(session, "d"), -170'000);
}

// A reply that closes the cursor of the fetch lets the statement that was to go with that cursor go too.
TEST_F(EarlyEnd, AReplyThatClosesItsCursorDropsTheStatementThatGoesWithIt) {
    constexpr uint32_t other_id = 10;
    const uint16_t statement = session.prepare(other_id, 0, QV_PREPARE_DROP_AFTER_USE);
    session.answer(Items{}.number(tag::cursor_id, other_id).success({{slot::columns, 1}}));
    ASSERT_EQ(open(session, "d", statement), 0);
    session.answer(rows(1, 1).end().success({{slot::reply_flags, all_cursors_closed}}) + part(2, 8));
    EXPECT_EQ(next_number(session, "d"), 1);
    ping(Items{}.number(request::drop_statement, other_id));
    EXPECT_EQ(next_number(session, "d"), -170'000);
}

// Cut short by a cancel, nobody knows where the server stands, until the next fetch asks it.
TEST_F(EarlyEnd, ACancelThatCutsTheReplyShortLeavesNoCurrentRow) {
    Array array{5};
    // The cancel comes while the fetch waits for the rest of the reply, once it has stored the rows sent so far, as the
    // cancel of another thread may; its wait callback can tell that moment, and the server could not.
    static const HostVariable* last_sent = nullptr;
    last_sent = &array[1];
    db_register_a_callback(session, QV_CALLBACK_WAITING, reinterpret_cast<a_callback>(+[](SQLCA* sqlca) {
                               if (last_sent->number<int32_t>() == 2) db_cancel_request(sqlca);
                           }));
    session.on_request([](Conversation& server, const Incoming&) {
        server.channel().send(rows(1, 2), false);
        server.acknowledge_cancel();
    });
    EXPECT_EQ(fetch(session, "c", array, 1, 5), -299);
    db_register_a_callback(session, QV_CALLBACK_WAITING, nullptr);
    EXPECT_EQ(session.row_count(), 2);
    for (int row = 0; row < 5; ++row) EXPECT_EQ(array[row].indicator, row < 2 ? 0 : untouched) << row;
    expect_current_row_refused(session);

    session.on_request([](Conversation& server, const Incoming& got) {
        const bool wants_more = got.items().back().tag == request::prefetch;
        server.answer(part(7, 7) + (wants_more ? part(1, 0) : Items{}));
    });
    EXPECT_EQ(next(), 7);
    Variables one{QV_TYPE_INT32};
    session.expect(get_data_request(), value_reply(7));
    EXPECT_EQ(get_data(session, "c", 1, one), 0);
    EXPECT_EQ(one[0].number<int32_t>(), 7);
}

// A cursor that only moves forward cannot take the server back to the row on which an array ended, so it keeps the
// rows behind that one, and refuses to act on the server's row while the application stands elsewhere.
class ForwardOnly : public CursorTest {
protected:
    ForwardOnly() : CursorTest{"", QV_OPEN_FORWARD_ONLY} {}

    struct Failure {
        const char* name;
        Items third_row;
        bool has_indicator;
        int32_t code;
        int32_t stored;
    };
    static std::vector<Failure> failures() {
        return {{"here", null_row(), false, -181, 3},
                {"by the server", Items{}.number(value_tag::int32, 3).end_row(some_error), true, -121, 2}};
    }

    // The array of five ends on the third row, with the fourth and fifth and `after` behind it.
    void fail_third_of_five(const Failure& failure, const Items& after) {
        Array array{5};
        array[2].has_indicator = failure.has_indicator;
        session.answer(rows(1, 2) + failure.third_row + rows(4, 5) + after);
        EXPECT_EQ(fetch(session, "c", array, 1, 5), failure.code);
        EXPECT_EQ(session.row_count(), failure.stored);
        EXPECT_EQ(array[1].number<int32_t>(), 2);
        EXPECT_EQ(array[1].indicator, 0);
    }

    void open_again() {
        session.answer(Items{}.success());
        close(session, "c");
        session.open("c", cursor_id, QV_OPEN_FORWARD_ONLY);
    }
};

TEST_F(ForwardOnly, KeepsTheRowsBehindTheOneThatFailedOnEveryPath) {
    const std::pair<const char*, uint16_t> fetches[] = {
        {"plain", 0}, {"bypassing the cache", QV_FETCH_BYPASS_CACHE}, {"without prefetch", QV_FETCH_NO_PREFETCH}};
    for (const Failure& failure : failures()) {
        for (const auto& [name, options] : fetches) {
            SCOPED_TRACE(std::string{failure.name} + ", " + name);
            fail_third_of_five(failure,
                               Items{}.end_row(row_not_found).end().success() + Items{}.end().status(row_not_found));
            expect_current_row_refused(session);
            // Nor can the current row be fetched again.
            EXPECT_EQ(fetch(session, "c", Variables{QV_TYPE_INT32}, 0), -197);

            Array array{5};
            dbpp_fetch_array(session, "c", QV_FETCH_RELATIVE, 1, array, 0, options, 5);
            EXPECT_EQ(session.code(), 0);
            EXPECT_EQ(session.row_count(), 2);
            EXPECT_EQ(array[0].number<int32_t>(), 4);
            EXPECT_EQ(array[1].number<int32_t>(), 5);
            EXPECT_EQ(fetch(session, "c", array, 1, 5), 100);
            session.expect_in_step();
            open_again();
        }
    }
}

// A single-row fetch keeps its row for get data. When the row fails and the server sent the end behind it, the end is
// the next place: the fetch that reaches it went from the last row to behind it, as without get data.
TEST_F(ForwardOnly, TheEndBehindAFailedRowThatGetDataKeptIsTheNextPlace) {
    start_with(part(1, 0));
    Variables one{QV_TYPE_INT32};
    session.expect(get_data_request(), value_reply(1));
    ASSERT_EQ(get_data(session, "c", 1, one), 0);

    Variables bare{QV_TYPE_INT32};
    bare[0].has_indicator = false;
    session.on_request([](Conversation& server, const Incoming& got) {
        const bool wants_more = got.items().back().tag == request::prefetch;
        server.answer(null_row() + Items{}.end_row(row_not_found).end().success() +
                      (wants_more ? part(1, 0) : Items{}));
    });
    fetch(session, "c", bare);
    EXPECT_EQ(session.outcome(), "-181 22002");
    EXPECT_EQ(session.row_count(), 1);
    EXPECT_EQ(fetch(session, "c", one), 100);
    EXPECT_EQ(session.row_count(), 0) << "the fetch went one row past the end";
}

// With no end in the reply, the server stands on the fifth row.
TEST_F(ForwardOnly, ActsOnTheServersRowAgainOnceTheApplicationStandsOnIt) {
    for (const Failure& failure : failures()) {
        SCOPED_TRACE(failure.name);
        fail_third_of_five(failure, Items{}.end().success() + part(6, 15));
        expect_current_row_refused(session);
        // Without a prefetch, which the server's row would allow.
        Array array{2};
        dbpp_fetch_array(session, "c", QV_FETCH_RELATIVE, 1, array, 0, QV_FETCH_NO_PREFETCH, 2);
        EXPECT_EQ(session.code(), 0);
        EXPECT_EQ(array[1].number<int32_t>(), 5);
        Variables one{QV_TYPE_INT32};
        session.expect(get_data_request(), value_reply(5));
        EXPECT_EQ(get_data(session, "c", 1, one), 0);
        EXPECT_EQ(one[0].number<int32_t>(), 5);
        open_again();
    }
}

}  // namespace
}  // namespace qv::test
