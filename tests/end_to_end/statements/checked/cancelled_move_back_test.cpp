// A fetch that ends on a row that is not available, with rows behind it, takes the server back to that row. A cancel
// that throws the move back away before it leaves makes the library move again, so that the cursor stands on that row
// and the next fetch gets the row behind it: none of the rows behind is lost.
#include "../cursor_items.h"
#include "seam_cancel.h"

namespace qv::test {
namespace {

constexpr int32_t cancelled = -299;

TEST_F(CursorTest, ACancelledMoveBackBehindAnUnavailableRowIsMadeAgain) {
    Variables array{QV_TYPE_INT32, 0, 3};
    session.answer(Items{}.number(value_tag::int32, 1).end_row(row_unavailable) + rows(2, 3).end().success() +
                   part(1, 0));
    // The move back is the second message; the cancel throws it away, and the server acknowledges the cancel.
    session.on_request([](Conversation& server, const Incoming& got) {
        EXPECT_EQ(got.kind, Incoming::cancel);
        server.channel().acknowledge_cancel();
    });
    // Made again, behind the report of the cursor's place that the acknowledgement calls for.
    session.expect(moved(0) + no_new_bindings() + fetch_request(-2, 0, 0), Items{}.end().success());
    {
        const SeamCancel cancel{session, &CheckedState::messages_until_cancel, 2};
        EXPECT_EQ(fetch(session, "c", array, 1, 3), cancelled);
    }
    EXPECT_EQ(session.row_count(), 0);
    // The server may have lost the bindings with the message that it never got.
    serve_row(2, binding(integer_type()) + fetch_request());
    EXPECT_EQ(next(), 2);
}

}  // namespace
}  // namespace qv::test
