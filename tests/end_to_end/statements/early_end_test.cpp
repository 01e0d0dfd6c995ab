// Fetches that end early, on a row that fails, a row that is not to be had or a cancel: every row that they store is
// counted and whole, and no later call acts on a row that the application never got.
#include "cursor_items.h"

namespace qv::test {
namespace {

constexpr uint32_t all_cursors_closed = 0x20;

Items null_row() {
    return Items{}.item(tag::null).end_row();
}

using EarlyEnd = CursorTest;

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

}  // namespace
}  // namespace qv::test
