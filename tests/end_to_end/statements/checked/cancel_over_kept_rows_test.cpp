// A fetch that would go over the rows kept behind a row that is not available, cancelled before its request leaves,
// stores nothing and so leaves the cursor where it stood: the kept rows are still the next ones, and the server's row,
// the last of them, is still not the application's.
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

#include "../cursor_items.h"
#include "seam_cancel.h"

namespace qv::test {
namespace {

constexpr int32_t cancelled = -299;

// An array of three ends on its first row, which is not available; the server has sent rows 2 and 3 behind it and
// stands on row 3, while the application stands on row 1.
class CancelOverKeptRows : public CursorTest {
protected:
    CancelOverKeptRows() {
        Variables array{QV_TYPE_INT32, 0, 3};
        session.answer(Items{}.number(value_tag::int32, 1).end_row(row_unavailable) + rows(2, 3).end().success() +
                       part(1, 0));
        EXPECT_EQ(fetch(session, "c", array, 1, 3), -197);
    }

    // The call is cancelled between the put of its request and the send, and the server acknowledges the cancel.
    void cancel_before_send(const std::function<void()>& call) {
        session.on_request([](Conversation& server, const Incoming& got) {
            EXPECT_EQ(got.kind, Incoming::cancel);
            server.channel().acknowledge_cancel();
        });
        const SeamCancel cancel{session, &CheckedState::messages_until_cancel, 1};
        call();
        EXPECT_EQ(session.code(), cancelled);
    }

    // Rows 2 and 3 are still to come from the kept rows, and only row 4 from the server, which moves from row 3.
    void expect_still_on_row_1() {
        const auto position = std::make_shared<std::atomic<int32_t>>(3);
        session.on_request([position](Conversation& server, const Incoming& got) {
            Items reply;
            for (const Item& item : got.items()) {
                if (item.tag == request::fetch) {
                    const int32_t first = *position + item.at<int32_t>(sizeof(uint32_t));
                    const int32_t last =
                        first + std::max<int32_t>(item.at<uint16_t>(sizeof(uint32_t) + sizeof(int32_t)), 1) - 1;
                    reply = part(first, last);
                    *position = last;
                }
                if (item.tag == request::prefetch) reply = reply + part(1, 0);
            }
            server.answer(reply);
        });
        ASSERT_EQ(next(), 2) << "rows 2 and 3 are lost";
        Variables one{QV_TYPE_INT32};
        EXPECT_EQ(get_data(session, "c", 1, one), -197) << "get data acts on the server's row 3";
        EXPECT_EQ(next(), 3);
        EXPECT_EQ(next(), 4);
    }
};

TEST_F(CancelOverKeptRows, AFetchIntoVariablesThreeOnLeavesTheCursorWhereItStood) {
    cancel_before_send([&] { next(3); });
    expect_still_on_row_1();
}

TEST_F(CancelOverKeptRows, AMoveWithoutVariablesThreeOnLeavesTheCursorWhereItStood) {
    cancel_before_send([&] { fetch(session, "c", nullptr, 3); });
    expect_still_on_row_1();
}

TEST_F(CancelOverKeptRows, AFetchOfTheCurrentRowLeavesTheCursorWhereItStood) {
    cancel_before_send([&] { next(0); });
    expect_still_on_row_1();
}

}  // namespace
}  // namespace qv::test
