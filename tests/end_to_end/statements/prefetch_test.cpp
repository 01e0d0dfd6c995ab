// Fetching and prefetching, request by request.
#include <gmock/gmock.h>

#include "cursor_items.h"

namespace qv::test {
namespace {

// `next()` gives the number of the row, or the code times 1000 when the fetch does not succeed, so
// that a code cannot pass for a row.
constexpr int32_t not_found = 100 * 1000;

// What a cache of 16-byte cells costs.
constexpr uint32_t cache_cost(uint32_t rows, uint32_t columns = 1) {
    // Each row takes a cell for each column and one more, and the cache as a whole takes another.
    // For 15 rows of one column that is (15 * 2 + 1) * 16 = 496 bytes.
    return (rows * (columns + 1) + 1) * 16;
}

using Fetch = CursorTest;

TEST_F(Fetch, RowsComeFromThePrefetchReplyAndTheServerHearsOfItBeforeTheNextRequest) {
    // One exchange serves all three fetches: row 1 answers the fetch, and rows 2 to 11 answer the
    // prefetch that travels with it. The request is written out in bytes here, so the layout is
    // checked without the helpers that build it in the other tests.
    session.expect(hex("0745090000000000 03460000 03520000 0100 0D23090000000100000001001000"
                       "11240900000000000100FFFF0A0001000000"),
                   part(1, 1) + part(2, 11));
    for (const int32_t expected : {1, 2, 3}) EXPECT_EQ(next(), expected);

    // Rows 2 and 3 were taken without a word to the server, which still stands on row 1. It must
    // learn of the two steps ahead of the delete, or it would delete the wrong row.
    session.expect(hex("0725090000000200 052909000000 0186 0186"), Items{}.success({{slot::rows, 1}}));
    dbpp_delete(session, "c", nullptr, nullptr);
    EXPECT_EQ(session.code(), 0);
    EXPECT_EQ(session.row_count(), 1);
}

TEST_F(Fetch, MoreIsAskedForWhenTheCacheIsDownToHalf) {
    start_with(part(2, 11));
    // Any other request makes the client put the unread prefetched rows into its cache; `ping()`
    // does this here and in the tests below.
    ping();
    EXPECT_EQ(next(3), 4);
    EXPECT_EQ(next(), 5);
    // Taking row 6 leaves 5 of the 10 rows, which triggers the request. The five steps from row 1
    // to row 6 go along with it, and the budget is reduced by the cost of 15 rows: the 5 still
    // kept and the 10 asked for.
    session.expect(moved(5) + prefetch_request(10, whole_budget - cache_cost(15)),
                   rows(12, 13).end().status(row_not_found));
    EXPECT_EQ(next(), 6);
    ping();
    EXPECT_EQ(next(7), 13);

    // Three steps from row 13, the last one, end two beyond the first place behind it, which is
    // what the row count tells. The end is known by now, so neither this fetch nor the next sends
    // anything.
    EXPECT_EQ(next(3), not_found);
    EXPECT_EQ(session.row_count(), 2);
    EXPECT_EQ(next(), not_found);
    // The steps are counted on from row 1, not from the last request: 12 for rows 2 to 13 and one
    // to get behind them. Only from there does -1 lead back to row 13.
    serve_row(13, moved(13) + fetch_request(-1));
    EXPECT_EQ(next(-1), 13);
}

TEST_F(Fetch, AnArrayThatMeetsTheEndLeavesItToTheNextFetchToSaySo) {
    Variables array{QV_TYPE_INT32, 0, 10};
    // The prefetch asks for 100 rows, ten times the array. Both replies carry the end of the rows,
    // and the array's own must not turn its four rows into a "not found".
    session.expect(binding(integer_type()) + fetch_request(1, 10) + prefetch_request(100),
                   rows(1, 4).end_row(row_not_found).end().success().end().status(row_not_found));
    EXPECT_EQ(fetch(session, "c", array, 1, 10), 0);
    EXPECT_EQ(session.row_count(), 4);
    // The variables of the six rows that did not come are marked as null.
    for (int index = 0; index < 10; ++index) EXPECT_EQ(array[index].indicator, index < 4 ? 0 : -1);
    EXPECT_EQ(next(), not_found);
    session.expect_in_step();
}

TEST_F(Fetch, AnArrayIsContinuedByTheServerWhereThePrefetchedRowsEnd) {
    start_with(part(2, 3));
    Variables array{QV_TYPE_INT32, 0, 4};
    for (int index = 0; index < 4; ++index) array[index].has_indicator = false;
    // Rows 2 and 3 fill half of the array, so the server is told of two steps and asked for the
    // two rows that are left. The cache is empty by then, and its cost is that of the 40 new rows
    // alone.
    session.expect(
        moved(2) + fetch_request(1, 2, with_variables | 2) + prefetch_request(40, whole_budget - cache_cost(40)),
        rows(4, 4).end_row(row_not_found).end().success() + part(1, 0));
    // The end comes in place of the fourth row, whose variable has no indicator to mark it as
    // null. That makes the fetch fail, but the three rows before it are stored and counted.
    EXPECT_EQ(fetch(session, "c", array, 1, 4), -181);
    EXPECT_EQ(session.row_count(), 3);
    EXPECT_EQ(array[2].number<int32_t>(), 4);
    session.expect_in_step();
}

TEST_F(Fetch, ANullWithoutAnIndicatorFailsTheArrayButNotTheConnection) {
    Variables array{QV_TYPE_INT32, 0, 3};
    for (int index = 0; index < 3; ++index) array[index].has_indicator = false;
    session.answer(Items{}.item(tag::null).end_row() + part(2, 3) + part(4, 8));
    // The server has sent the two rows behind the one that failed, and is taken back to that one.
    session.expect(no_new_bindings() + fetch_request(-2, 0, 0), Items{}.end().success());
    fetch(session, "c", array, 1, 3);
    EXPECT_EQ(session.outcome(), "-181 22002");
    // The failing row counts, as the cursor stands on it.
    EXPECT_EQ(session.row_count(), 1);
    // Rows 2 and 3 had arrived and were given up when the server was taken back, so row 2 is asked
    // for again.
    serve_row(2, fetch_request());
    EXPECT_EQ(next(), 2);
}

// What the values of a row did wrong outweighs a warning in the row's status.
TEST_F(Fetch, ARowsStatusHidesNothingMoreSevereThatCameBeforeIt) {
    const Status row_warning{104, "01000"};
    Variables row{QV_TYPE_INT32};
    row[0].has_indicator = false;
    session.answer(Items{}.item(tag::null).end_row(row_warning).end().success() + part(1, 0));
    // The null without an indicator is found while the values are read, before the status at the
    // end of the row. The later 104 must not replace -181.
    EXPECT_EQ(fetch(session, "c", row), -181);
    EXPECT_EQ(session.outcome(), "-181 22002");
    ping();
}

// A row's own warning ends an array served from the cache, also when a value without data before it holds the first
// warning.
TEST_F(Fetch, ARowWarningStopsAnArrayFromTheCacheBehindAnotherWarning) {
    const Status row_warning{104, "01000"};
    start_with(Items{}.item(tag::no_data).end_row() + Items{}.number(value_tag::int32, 3).end_row(row_warning) +
               part(4, 6));
    ping();
    // The array leaves three rows cached, and asks for more behind them.
    session.answer(part(7, 7));
    Variables array{QV_TYPE_INT32, 0, 3};
    // Row 2 has no data and sets 103, which stays the reported code. The 104 of row 3 is not
    // reported, but it still ends the array after two rows, so that row 4 is left for the next
    // fetch.
    EXPECT_EQ(fetch(session, "c", array, 1, 3), 103);
    EXPECT_EQ(session.row_count(), 2);
    EXPECT_EQ(array[1].number<int32_t>(), 3);
    EXPECT_EQ(next(), 4);
}

// A reply whose status says that a row is not to be had takes nothing from the rows that the array has stored.
TEST_F(Fetch, AnUnavailableRowInTheTailKeepsTheRowsStoredBeforeIt) {
    start_with(part(2, 3));
    ping();
    Variables array{QV_TYPE_INT32, 0, 3};
    session.answer(Items{}.end().status(row_unavailable));
    // Rows 2 and 3 come from the cache, and only the third place of the array is asked of the
    // server. Its refusal becomes the code of the whole fetch, while the count and the stored
    // values stay.
    EXPECT_EQ(fetch(session, "c", array, 1, 3), -197);
    EXPECT_EQ(session.row_count(), 2);
    EXPECT_EQ(array[1].number<int32_t>(), 3);
    EXPECT_EQ(array[1].indicator, 0);
}

TEST_F(Fetch, AFailedOneLeavesNoPrefetchToWaitFor) {
    // The fetch was sent with a prefetch behind it, but the reply to the fetch is all that comes.
    // Waiting for a second one would hang here.
    session.answer(Items{}.end().status(some_error));
    EXPECT_EQ(next(), -121'000);
    session.answer(Items{}.end().status(row_unavailable));
    EXPECT_EQ(next(), -197'000);
    EXPECT_EQ(session.row_count(), 0);
    // A server may answer the prefetch behind a failed fetch all the same; those rows are no reply to anything.
    session.answer(Items{}.end().status(some_error) + part(2, 11));
    EXPECT_EQ(next(), -121'000);
    // The ten rows that came behind the error have to be passed over, or they would be taken for
    // the reply to this ping.
    ping();
    session.answer(Items{}.end().status({-180, "24501"}));
    EXPECT_EQ(next(), -180'000);
    // After -180 from the server the cursor no longer counts as open. This fetch is refused by the
    // client itself and sends nothing.
    EXPECT_EQ(next(), -170'000);
    session.expect_in_step();
}

TEST_F(Fetch, SkippingPastTheEndOfAPrefetchReplyEndsBehindTheLastRow) {
    start_with(rows(2, 3).end_row(row_not_found).end().success());
    // The fetch aims at rows 6 and 7, but the prefetch reply ends behind row 3.
    EXPECT_EQ(fetch(session, "c", Variables{QV_TYPE_INT32, 0, 2}, 5, 2), 100);
    // The server is told of three steps, over rows 2 and 3 and behind the last, and not of the
    // five that were asked for. With five, -1 would not lead back to row 3.
    serve_row(3, moved(3) + fetch_request(-1));
    EXPECT_EQ(next(-1), 3);
}

TEST_F(Fetch, AnUnavailableRowFailsAloneAndOnlyWhenItIsTheOneFetched) {
    const auto unavailable = [](int32_t number) {
        return Items{}.number(value_tag::int32, number).end_row(row_unavailable);
    };
    // Only from the second prefetch on is there a cache for the rows behind such a row.
    start_with(part(0, 0));
    EXPECT_EQ(next(), 0);
    session.answer(part(1, 1) + unavailable(2) + rows(3, 4) + unavailable(5) + rows(6, 6) + unavailable(7) +
                   rows(8, 8).end().status(row_not_found));
    EXPECT_EQ(next(), 1);
    // Row 2 is only passed over, so its status does not matter.
    EXPECT_EQ(next(2), 3);
    Variables array{QV_TYPE_INT32, 0, 3};
    // Row 4 is stored, and row 5 ends the array and leaves the cursor on itself. That is why the
    // next fetch gets row 6 and not row 5 again.
    EXPECT_EQ(fetch(session, "c", array, 1, 3), -197);
    EXPECT_EQ(session.row_count(), 1);
    EXPECT_EQ(array[1].indicator, -1);
    EXPECT_EQ(next(), 6);
    // A move without variables also fails when it ends on such a row, here row 7.
    EXPECT_EQ(fetch(session, "c", nullptr), -197);
    EXPECT_EQ(next(), 8);
}

TEST_F(Fetch, AnUnavailableRowIsNotTheEndForAFetchWithoutVariables) {
    session.expect(no_new_bindings() + fetch_request(1, 3, 0), rows(1, 1).end_row(row_unavailable).end().success());
    EXPECT_EQ(fetch(session, "c", nullptr, 1, 3), -197);
    // The move goes to the server: had the unavailable row been taken for the end, this fetch
    // would give 100 without a request.
    session.expect(no_new_bindings() + fetch_request(1, 0, 0), part(1, 0));
    EXPECT_EQ(fetch(session, "c", nullptr), 0);
    EXPECT_EQ(session.row_count(), 1);
}

// Each row that a move passes is judged by its own status, and not by what the rows before it said.
TEST_F(Fetch, AMoveWithoutVariablesSeesTheEndBehindAnUnavailableRow) {
    session.expect(no_new_bindings() + fetch_request(1, 3, 0),
                   Items{}.end_row(row_unavailable).end_row(row_not_found).end().success());
    EXPECT_EQ(fetch(session, "c", nullptr, 1, 3), -197);
    // The first move reported -197 and yet noted the end that came behind that row, so this one
    // needs no request.
    EXPECT_EQ(fetch(session, "c", nullptr), 100);
    session.expect_in_step();
}

TEST_F(Fetch, APrefetchErrorIsReportedWhenTheServerSaysThatTheFetchHasReachedIt) {
    start_with(rows(2, 2).end().status(some_error));
    ping();
    EXPECT_EQ(next(), 2);
    // The error that came with the prefetched rows is held back, as the application might still
    // move elsewhere. The server is asked first, and its -853 confirms that the fetch has met that
    // error. What the application then sees is the code, message and arguments that were kept, not
    // those of the -853.
    session.expect(moved(1) + fetch_request(), Items{}.end().status({-853, "WB003"}));
    EXPECT_EQ(next(), -121'000);
    EXPECT_EQ(session.message(), "Not allowed");
    EXPECT_EQ(session.arguments(), "why");
}

TEST_F(Fetch, ARowThatCannotBeKeptIsAskedForAgain) {
    // Four ways in which row 3 is no good: it carries an error, its value has eight bytes under a
    // tag for four, it has two values for one column, or its end holds a status that cannot be
    // read.
    const Items endings[] = {
        Items{}.end_row(some_error) + part(4, 9),
        Items{}.number(value_tag::int32, int64_t{3}).end_row() + part(4, 9),
        Items{}.number(value_tag::int32, 3).number(value_tag::int32, 3).end_row() + part(4, 9),
        Items{}.number(tag::end_of_row, uint8_t{1}).item(tag::status, "8 bytes!").end().end().success(),
    };
    for (const Items& ending : endings) {
        start_with(rows(2, 2) + ending);
        ping();
        EXPECT_EQ(next(), 2);
        // Rows 4 to 9 may have arrived behind the bad one, but serving them would skip row 3
        // silently. The server is told that only row 2 was taken and is asked for the next row.
        session.expect(moved(1) + fetch_request(), part(3, 3));
        EXPECT_EQ(next(), 3);
        session.answer(Items{}.success());
        close(session, "c");
        session.open("c", cursor_id);
    }
}

TEST_F(Fetch, TheServerMayStopThePrefetchingForGood) {
    start_with(rows(2, 2).end().success({{slot::stop_prefetching, 0}}));
    EXPECT_EQ(next(), 2);
    // Row 2 had already come and is still served. From here on no prefetch goes with a fetch,
    // neither with this one nor with the next.
    session.expect(moved(1) + fetch_request(), part(3, 3));
    EXPECT_EQ(next(), 3);
    session.expect(fetch_request(), part(4, 4));
    EXPECT_EQ(next(), 4);
}

TEST_F(Fetch, TheCallerMayLimitOrRefuseThePrefetching) {
    Variables row{QV_TYPE_INT32};
    session.expect(binding(integer_type()) + fetch_request() + prefetch_request(10, whole_budget, 50),
                   part(1, 1) + part(2, 11));
    dbpp_fetch(session, "c", QV_FETCH_RELATIVE, 1, row, 50, QV_FETCH_SIZE);
    // A size of 0 turns the prefetching off for this fetch. Although rows 2 to 11 were sent, row 2
    // is asked of the server, and as none of them was taken, no steps are reported.
    session.expect(fetch_request(), part(2, 2));
    dbpp_fetch(session, "c", QV_FETCH_RELATIVE, 1, row, 0, QV_FETCH_SIZE);
    // Unlike a size of 0, this option is also passed on to the server in the flags of the fetch.
    session.expect(fetch_request(1, 1, with_variables | 8), part(3, 3));
    dbpp_fetch(session, "c", QV_FETCH_RELATIVE, 1, row, 0, QV_FETCH_NO_PREFETCH);
    EXPECT_EQ(row[0].number<int32_t>(), 3);
}

TEST_F(Fetch, RowsOfACursorThatAStatementHasTouchedAreFetchedAgain) {
    start_with(part(2, 11));
    // The reply names the cursor as touched by the statement, which makes its prefetched rows 2 to
    // 11 out of date. Row 22 in the next reply shows that the server was asked and not the cache.
    session.answer(executed(cursor_id).success());
    session.execute("update where current of c");
    session.expect(fetch_request(), part(22, 22));
    EXPECT_EQ(next(), 22);
}

TEST_F(Fetch, ALongerVariableIsServedFromTheCacheOnlyWhileNothingWasCut) {
    // Room for four characters and the terminator: "four" arrives whole, and "three" arrives as
    // "thre" with a full length of 5.
    Variables small{QV_TYPE_TEXT, 5};
    Variables large{QV_TYPE_TEXT, 20};
    session.answer(text_row("a").end().success() + text_row("four") + Items{}.number(tag::full_length, 5U) +
                   text_row("thre").end().success());
    EXPECT_EQ(fetch(session, "c", small), 0);
    ping();
    EXPECT_EQ(fetch(session, "c", large), 0);
    EXPECT_EQ(large[0].bytes(), "four");
    // The cache holds only the cut text, which the larger variable must not get as if it were
    // whole. The row is fetched again with the new length, after the step over "four" has been
    // reported.
    session.expect(moved(1) + binding(text_type(19)) + fetch_request(), text_row("three").end().success());
    EXPECT_EQ(fetch(session, "c", large), 0);
    EXPECT_EQ(large[0].bytes(), "three");
}

TEST_F(Fetch, ATruncationAmongCachedRowsIsStillReportedWhenTheServerSuppliesTheRest) {
    Variables array{QV_TYPE_TEXT, 3, 2};
    session.open("d", 10);
    session.answer(text_row("a").end().success() + Items{}.number(tag::full_length, 5U) +
                   text_row("bb").end().success());
    fetch(session, "c", array);
    // The request of the other cursor moves the prefetched "bb" of "c", cut from 5 bytes, into the
    // cache.
    session.answer(part(1, 1) + part(2, 11));
    next_number(session, "d");

    session.answer(text_row("c").end().success() + part(1, 0));
    // The first row comes from the cache with its truncation, the second from the server with
    // plain success. The later success must not wipe out the 101.
    EXPECT_EQ(fetch(session, "c", array, 1, 2), 101);
    EXPECT_EQ(array[1].bytes(), "c");
}

TEST_F(Fetch, TwoUnwantedRepliesMayBothBeOnTheirWay) {
    session.open("d", 10);
    session.answer(part(1, 1) + part(2, 11));
    EXPECT_EQ(next_number(session, "d"), 1);
    ping();

    // Only the fetch is answered; the reply to the prefetch behind it is still owed.
    session.on_request([](Conversation& server, const Incoming&) {
        server.channel().send(Items{}.end_row(row_not_found).end().success(), false);
    });
    EXPECT_EQ(next(), not_found);
    // Row 7 is in the cache, but taking it leaves four rows and so sends a prefetch. The fetch
    // succeeds without waiting for a reply, and now two are owed.
    session.on_request([](Conversation&, const Incoming&) {});
    EXPECT_EQ(next_number(session, "d", 6), 7);
    // Replies come in the order of the requests: the one owed to "c", the one owed to "d", and
    // only then row 6. The client has to pass over both to find its answer.
    session.on_request([](Conversation& server, const Incoming&) {
        server.answer(part(1, 0));
        server.answer(part(12, 21));
        server.answer(part(6, 6));
    });
    EXPECT_EQ(next_number(session, "d", -1), 6);
}

class Budget : public CursorTest {
protected:
    // With 100 rows for each row of an array, long rows reach the limit in bytes before the limit
    // in rows.
    Budget() : CursorTest{"PrefetchRows=100;LOG=budget.log"} {}

    // So that the cursor's next fetch is its first.
    void open_again() {
        session.answer(Items{}.success());
        close(session, "c");
        session.open("c", cursor_id);
    }
};

TEST_F(Budget, DecidesHowManyRowsAreAskedFor) {
    // A row is estimated at 32 bytes of cells, 8 of overhead and the variable's length.
    const struct {
        int32_t length;
        uint16_t array_rows;
        uint16_t prefetched;
    } cases[] = {{960, 1, 65}, {21805, 1, 3}, {21806, 1, 0}, {10, 4, 400}, {10, 500, 1000}, {10, 1001, 0}};
    // At 960 bytes a row is estimated at 1000, and 65 rows are asked for. Three rows of 21805 come
    // to 65535 and still fit; one byte more each makes 65538, and then nothing is prefetched, not
    // even two rows. Arrays of 4 get 100 times their size, while arrays of 500 get two arrays'
    // worth.
    for (const auto& one : cases) {
        const Items more = one.prefetched > 0 ? prefetch_request(one.prefetched) : Items{};
        session.expect(binding(text_type(one.length - 1)) + fetch_request(1, one.array_rows) + more,
                       Items{}.end().status(some_error));
        fetch(session, "c", Variables{QV_TYPE_TEXT, one.length, one.array_rows}, 1, one.array_rows);
        open_again();
    }
    EXPECT_THAT(read_file("budget.log"), testing::HasSubstr("reduced to 65"));
    EXPECT_THAT(read_file("budget.log"), testing::Not(testing::HasSubstr("reduced to 3")));
}

TEST_F(Budget, CountsOnADescribedLengthAndDropsTheRowsThatExceedIt) {
    // The description gives the column 30 bytes. Estimated by that and not by the variable's
    // 30001, a row is small enough for all 100 to be asked for.
    session.answer(Items{}.number(type_tag::string, 30U, uint16_t{0}).item(tag::text, "name").end().success());
    dbpp_describe_cursor(session, "c", Variables{QV_TYPE_NONE}, QV_DESCRIBE_OUTPUT);

    // Three of these fit into one and a half budgets.
    Items prefetched;
    for (const char letter : {'b', 'c', 'd', 'e', 'f'}) prefetched.append(text_row(std::string(30000, letter)));
    Variables row{QV_TYPE_TEXT, 30001};
    session.expect(binding(text_type(30000)) + fetch_request() + prefetch_request(100),
                   text_row("a").end().success() + prefetched.end().status(row_not_found));
    fetch(session, "c", row);
    ping();
    EXPECT_EQ(fetch(session, "c", row, 3), 0);
    EXPECT_EQ(row[0].bytes(), std::string(30000, 'd'));
    // Rows "b" to "d" were kept, and "e" and "f" were dropped on arrival. After three steps the
    // server has to supply "e" again, and no prefetch is sent along this time.
    session.expect(moved(3) + fetch_request(), text_row("e").end().success());
    EXPECT_EQ(fetch(session, "c", row), 0);

    open_again();
    // The whole budget is on offer again, so neither the kept nor the dropped rows still hold a
    // part of it.
    session.expect(binding(integer_type()) + fetch_request() + prefetch_request(100, whole_budget),
                   part(1, 1) + part(1, 0));
    EXPECT_EQ(next(), 1);
}

// The budget is shared by the connections of the process, so a part that a lost connection did not
// return would be missing from the request of the survivor at the end.
TEST(BudgetOfTheProcess, GetsBackWhatAConnectionHeldWhenItWasLostInsideARowOrATail) {
    Session survivor;
    survivor.open("c", cursor_id);
    const Items whole_row = text_row(std::string(100, 'x'));
    // The two replies break off at different points: after a value whose row has no end, and after
    // the end of the rows but before the status.
    for (const Items& last_words :
         {whole_row + Items{}.item(value_tag::string, std::string(200, 'y')), Items{whole_row}.end()}) {
        Session session;
        session.open("c", cursor_id);
        session.on_request([&](Conversation& server, const Incoming&) {
            server.channel().send(text_row("a").end().success() + last_words, false);
            server.send_raw(hex("18 01 00 06 00 42"));
        });
        // The row itself has arrived in full, so the fetch succeeds. The loss shows only when the
        // next request has to read on.
        EXPECT_EQ(fetch(session, "c", Variables{QV_TYPE_TEXT, 300}), 0);
        EXPECT_EQ(session.execute("x"), -308);
    }
    survivor.expect(binding(integer_type()) + fetch_request() + prefetch_request(10, whole_budget),
                    part(1, 1) + part(1, 0));
    EXPECT_EQ(next_number(survivor, "c"), 1);
}

class GetData : public CursorTest {
protected:
    // The descriptor gives the type and length wanted for column 1; the default for `second` says
    // that there is no second variable.
    static Items request_for(const Items& descriptor, uint32_t offset = 0,
                             const Items& second = Items{}.item(type_tag::none)) {
        return Items{}.number(request::get_data, cursor_id, offset, uint16_t{1}) + descriptor + second;
    }

    // The cursor is on row 1, and its column has been read once.
    void SetUp() override {
        // The fetch names no variables and binds nothing, as no column has been read yet. The get
        // data after it is what makes later fetches bring the column along.
        session.expect(no_new_bindings() + fetch_request(1, 0, 0), part(1, 0));
        fetch(session, "c", nullptr);
        session.expect(request_for(text_type(19)), Items{}.item(value_tag::string, "one").end().success());
        ASSERT_EQ(get_data(session, "c", 1, piece), 0);
    }

    // Still without variables, the fetch now binds the text that get data last asked for. The cost
    // covers 11 rows, because the current row is kept for get data beside the 10 prefetched ones.
    void move_on(const Items& fetched, const Items& prefetched) {
        session.expect(
            binding(text_type(19)) + fetch_request(1, 1, 0) + prefetch_request(10, whole_budget - cache_cost(11)),
            Items{fetched}.end().success() + Items{prefetched}.end().success());
        fetch(session, "c", nullptr);
    }

    Variables piece{QV_TYPE_TEXT, 20};
};

TEST_F(GetData, ASmallColumnTravelsWithTheFollowingRows) {
    move_on(text_row("second"), text_row("third").end_row(row_not_found));
    for (const std::string expected : {"second", "third"}) {
        // No request is expected here: the value came with the row. The row count is the length of
        // the value, 6 for "second" and 5 for "third".
        EXPECT_EQ(get_data(session, "c", 1, piece), 0);
        EXPECT_EQ(piece[0].bytes(), expected);
        EXPECT_EQ(session.row_count(), static_cast<int32_t>(expected.size()));
        fetch(session, "c", nullptr);
    }
    EXPECT_EQ(session.code(), 100);
    // Behind the last row there is no kept value to give, so the server is told of the two steps
    // and decides.
    session.expect(moved(2) + request_for(text_type(19)), Items{}.end().status(row_unavailable));
    EXPECT_EQ(get_data(session, "c", 1, piece), -197);
}

TEST_F(GetData, ACachedValueOfAnotherTypeIsNeverHandedOut) {
    move_on(text_row("2222222222"), {});
    for (int time = 0; time < 2; ++time) {
        Variables number{QV_TYPE_INT32};
        // The kept text is not converted, and the number does not take its place either, so the
        // second round sends the same request again.
        session.expect(request_for(integer_type()), Items{}.number(value_tag::int32, 2).end().success());
        EXPECT_EQ(get_data(session, "c", 1, number), 0);
        EXPECT_EQ(number[0].number<int32_t>(), 2);
    }
}

TEST_F(GetData, AnOffsetOrASecondVariableGoesToTheServerAndEndsThePrefetching) {
    piece.add(QV_TYPE_INT32);
    // Offset 2 of "one" leaves "e", and the second variable gets the 3 bytes of the whole value.
    // In the reply it comes first, although it is the second variable of the call.
    session.expect(request_for(text_type(19), 2, integer_type()),
                   Items{}.number(value_tag::int32, 3).item(value_tag::string, "e").end().success({{slot::rows, 3}}));
    dbpp_get_data(session, "c", 1, 2, piece, QV_GET_DATA_SECOND_VARIABLE);
    EXPECT_EQ(piece[0].bytes(), "e");
    EXPECT_EQ(piece[1].number<int32_t>(), 3);
    // The column is still bound, but no prefetch goes with the fetch any more.
    session.expect(binding(text_type(19)) + fetch_request(1, 1, 0), text_row("second").end().success());
    EXPECT_EQ(fetch(session, "c", nullptr), 0);
}

TEST_F(GetData, DoesNotHideTheErrorOfARowWithoutValues) {
    session.answer(Items{}.end_row(some_error).end().success() + part(1, 0));
    // The row ends before the value that the variable expects. The error in its status explains
    // why and must be the one reported.
    EXPECT_EQ(fetch(session, "c", piece), -121);
    session.expect_in_step();
}

}  // namespace
}  // namespace qv::test
