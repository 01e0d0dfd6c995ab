// A cancel that lands while a fetch reads past a row that the server failed in a prefetch reply. Whatever the fetch
// reports, the cursor stands where that says: on the failed row when it reports the row's error, and where it stood
// when it reports the cancel.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "../cursor_items.h"
#include "seam_cancel.h"

namespace qv::test {
namespace {

// Waits until the library has been handed so many packets since it was loaded. False when it never is.
bool library_has_received(int64_t packets) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds{30};
    while (dll_checked_state()->packets_received < packets) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds{1});
    }
    return true;
}

TEST_F(CursorTest, ACancelBehindAFailedRowOfAPrefetchReplyLeavesTheCursorWhereTheOutcomeSays) {
    // The first fetch gets row 1; its prefetch reply holds row 2, which the server failed, in the same packet, and the
    // rows behind it in a packet of their own. Then the server waits for the cancel.
    const int64_t before = dll_checked_state()->packets_received;
    session.on_request([](Conversation& server, const Incoming&) {
        server.channel().send(part(1, 1) + Items{}.number(value_tag::int32, 2).end_row(some_error), false);
        server.channel().send(rows(3, 11).end().success(), false);
        server.acknowledge_cancel();
    });
    ASSERT_EQ(next(), 1);
    ASSERT_TRUE(library_has_received(before + 2));

    Variables row{QV_TYPE_INT32};
    int32_t code = 0;
    {
        const SeamCancel cancel{session, &CheckedState::packets_until_cancel, 1};
        code = fetch(session, "c", row);
    }

    // The server's cursor stands on row 1, and the next fetch tells it where the application's stands.
    const auto first = std::make_shared<std::atomic<int32_t>>(0);
    session.on_request([first](Conversation& server, const Incoming& got) {
        int32_t delta = 0;
        int32_t offset = 0;
        for (const Item& item : got.items()) {
            if (item.tag == request::position) delta = item.at<uint16_t>(sizeof(uint32_t));
            if (item.tag == request::fetch) offset = item.at<int32_t>(sizeof(uint32_t));
        }
        *first = 1 + delta + offset;
        const bool wants_more = got.items().back().tag == request::prefetch;
        server.answer(part(*first, *first) + (wants_more ? part(1, 0) : Items{}));
    });
    const int32_t next_row = next();
    EXPECT_TRUE((code == -121 && next_row == 3) || (code == -299 && next_row == 2))
        << "the fetch reported " << code << " and the next one got row " << next_row;
}

}  // namespace
}  // namespace qv::test
