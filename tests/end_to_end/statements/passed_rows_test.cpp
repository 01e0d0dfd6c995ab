// Fetches that end on a row behind which the server sent more, and the calls after them: a move goes from the row on
// which the application stands, the rows kept behind it are neither served again nor lost unsaid, a row cut short does
// not pass for the end of the rows, and a call that is refused leaves its variables as they were.
#include <algorithm>
#include <atomic>
#include <memory>

#include "cursor_items.h"

namespace qv::test {
namespace {

// The server of the cursor, standing on `position`: a fetch moves it relative to there and is answered with the rows
// that it reaches, each holding its number; a prefetch gets no rows.
void serve_from(Session& session, const std::shared_ptr<std::atomic<int32_t>>& position) {
    session.on_request([position](Conversation& server, const Incoming& got) {
        Items reply;
        for (const Item& item : got.items()) {
            if (item.tag == request::fetch) {
                const auto offset = item.at<int32_t>(sizeof(uint32_t));
                const auto asked = item.at<uint16_t>(sizeof(uint32_t) + sizeof(int32_t));
                const int32_t first = *position + offset;
                const int32_t last = first + std::max<int32_t>(asked, 1) - 1;
                reply = part(first, last);
                *position = last;
            }
            if (item.tag == request::prefetch) reply = reply + part(1, 0);
        }
        server.answer(reply);
    });
}

// An array of three ends on its first row, which is not available; the server has sent rows 2 and 3 behind it, and is
// taken back to row 1, where the application stands. A move goes from row 1, and the next fetch gets the row behind
// the one where the move ended.
class BehindAnUnavailableRow : public CursorTest {
protected:
    BehindAnUnavailableRow() {
        Variables array{QV_TYPE_INT32, 0, 3};
        for (int row = 0; row < 3; ++row) array[row].indicator = 55;
        session.answer(Items{}.number(value_tag::int32, 1).end_row(row_unavailable) + rows(2, 3).end().success() +
                       part(1, 0));
        session.expect(no_new_bindings() + fetch_request(-2, 0, 0), Items{}.end().success());
        EXPECT_EQ(fetch(session, "c", array, 1, 3), -197);
        EXPECT_EQ(session.row_count(), 0);
        // Nothing was stored, so no row of the array is touched.
        for (int row = 0; row < 3; ++row) EXPECT_EQ(array[row].indicator, 55) << row;
    }

    void expect_next_after(int32_t row) {
        serve_from(session, position);
        EXPECT_EQ(next(), row + 1);
    }

    const std::shared_ptr<std::atomic<int32_t>> position = std::make_shared<std::atomic<int32_t>>(1);
};

TEST_F(BehindAnUnavailableRow, AFetchIntoVariablesThreeOnGetsRowFour) {
    serve_from(session, position);
    EXPECT_EQ(next(3), 4);
    expect_next_after(4);
}

TEST_F(BehindAnUnavailableRow, AMoveWithoutVariablesThreeOnEndsOnRowFour) {
    serve_from(session, position);
    EXPECT_EQ(fetch(session, "c", nullptr, 3), 0);
    expect_next_after(4);
}

TEST_F(BehindAnUnavailableRow, AMoveOverTwoRowsFromThreeOnEndsOnRowFive) {
    serve_from(session, position);
    dbpp_fetch_array(session, "c", QV_FETCH_RELATIVE, 3, nullptr, 0, 0, 2);
    EXPECT_EQ(session.code(), 0);
    EXPECT_EQ(session.row_count(), 2);
    expect_next_after(5);
}

// Get data on the row that is not available asks the server, which says so, and the variable stays as it was.
TEST_F(BehindAnUnavailableRow, GetDataOfItLeavesItsVariableAlone) {
    Variables text{QV_TYPE_COUNTED_TEXT, 10};
    text[0].set_bytes("abcdef").indicator = 55;
    session.answer(Items{}.end().status(row_unavailable));
    EXPECT_EQ(get_data(session, "c", 1, text), -197);
    EXPECT_EQ(text[0].indicator, 55);
    EXPECT_EQ(text[0].bytes(), "abcdef");
}

// A cursor that only moves forward keeps rows 4 and 5 behind a third row that failed here; the server stands on row 5.
class ForwardOnlyBehindAFailedRow : public CursorTest {
protected:
    ForwardOnlyBehindAFailedRow() : CursorTest{"", QV_OPEN_FORWARD_ONLY} {
        Variables array{QV_TYPE_INT32, 0, 5};
        array[2].has_indicator = false;
        session.answer(rows(1, 2) + Items{}.item(tag::null).end_row() + rows(4, 5).end().success() + part(6, 15));
        fetch(session, "c", array, 1, 5);
        EXPECT_EQ(session.outcome(), "-181 22002");
        EXPECT_EQ(session.row_count(), 3);
    }
};

// A kept row cannot be had again in variables of another type: it fails as a row whose values cannot be converted to
// them, sending nothing, and the cursor stands on it. None goes by without a word.
TEST_F(ForwardOnlyBehindAFailedRow, AKeptRowFailsInVariablesOfAnotherType) {
    Variables wide{QV_TYPE_INT64};
    EXPECT_EQ(fetch(session, "c", wide), -157);
    EXPECT_EQ(session.outcome(), "-157 53018");
    EXPECT_EQ(session.row_count(), 0);
    EXPECT_EQ(next(), 5);
    session.on_request([](Conversation& server, const Incoming& got) {
        const bool wants_more = got.items().back().tag == request::prefetch;
        server.answer(Items{}.number(value_tag::int64, int64_t{6}).end_row().end().success() +
                      (wants_more ? part(1, 0) : Items{}));
    });
    EXPECT_EQ(fetch(session, "c", wide), 0) << session.message();
    EXPECT_EQ(wide[0].number<int64_t>(), 6);
}

// A fetch of the current row is refused, and leaves its variable as it was.
TEST_F(ForwardOnlyBehindAFailedRow, ARefusedFetchOfTheCurrentRowLeavesItsVariableAlone) {
    HostVariables text;
    text.add(QV_TYPE_COUNTED_TEXT, 10).set_bytes("abcdef").indicator = 55;
    EXPECT_EQ(fetch(session, "c", text, 0), -197);
    EXPECT_EQ(text[0].indicator, 55);
    EXPECT_EQ(text[0].bytes(), "abcdef");
}

// The second row of an array of three ends before its value, with no status to say why, and the third follows. The
// fetch must not report plain success for a short array, which says that the rows have ended, while the next fetch
// still has row 3 to give.
TEST_F(CursorTest, ARowCutShortWithoutAStatusIsNoEndOfTheRows) {
    session.answer(Items{}.success());
    close(session, "c");
    session.open("c", cursor_id, QV_OPEN_FORWARD_ONLY);
    Variables array{QV_TYPE_INT32, 0, 3};
    session.answer(rows(1, 1) + Items{}.end_row() + rows(3, 3).end().success() + part(4, 8));
    const int32_t code = fetch(session, "c", array, 1, 3);
    EXPECT_FALSE(code == 0 && session.row_count() < 3)
        << session.row_count() << " rows and success, and yet the next fetch gets row " << next();
}

// A cursor that only moves forward keeps the rows behind a third row that failed here, up to a fifth that comes without
// its value under a warning; the server has gone on to row 6. Standing on row 4, the application is not on the
// server's row, so the calls on the current row are refused.
TEST_F(CursorTest, AKeptRowCutShortStillCountsAsARowThatTheServerPassed) {
    session.answer(Items{}.success());
    close(session, "c");
    session.open("c", cursor_id, QV_OPEN_FORWARD_ONLY);
    Variables array{QV_TYPE_INT32, 0, 5};
    array[2].has_indicator = false;
    const Status warning{101, "01004"};
    session.answer(rows(1, 2) + Items{}.item(tag::null).end_row() + rows(4, 4) + Items{}.end_row(warning) +
                   rows(6, 6).end().success() + part(7, 16));
    fetch(session, "c", array, 1, 5);
    ASSERT_EQ(session.outcome(), "-181 22002");
    ASSERT_EQ(next(), 4);
    Variables one{QV_TYPE_INT32};
    EXPECT_EQ(get_data(session, "c", 1, one), -197) << "get data went to the server, whose row is 6";
}

}  // namespace
}  // namespace qv::test
