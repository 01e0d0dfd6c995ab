// Replies behind which the server's end of the link follows at once, with a close or a reset. All that came before
// the end is read; only the request after it meets the loss.
#include <string>

#include <gmock/gmock.h>

#include "end_to_end/link_end/held_readers.h"
#include "end_to_end/link_end/link_ends.h"
#include "end_to_end/statements/cursor_items.h"
#include "support/leaks.h"

namespace qv::test {
namespace {

using testing::HasSubstr;

// What a direct chunk costs besides its bytes, so that each fits a packet.
constexpr size_t direct_chunk_overhead = 8;
constexpr uint16_t array_rows = 1000;
const Status refusal{-141, "42W33", "Table 'missing' not found", {"missing"}};

// One request and its reply. `request` makes the request and checks what it brought; nothing else in it reads from
// the connection.
struct ReplyCase {
    const char* name;
    void (*prepare)(Session& session);
    Items (*reply)(const Terms& terms, const Incoming& request);
    void (*request)(Session& session);

    friend void PrintTo(const ReplyCase& one, std::ostream* out) { *out << one.name; }
};

void open_cursor(Session& session) {
    session.open("c", cursor_id);
}

void nothing(Session&) {}

template <int32_t size>
Items long_value_reply(const Terms& terms, const Incoming&) {
    return Items{}
        .direct(value_tag::long_binary, varied_text(size), terms.packet_size - direct_chunk_overhead)
        .end_row()
        .end()
        .success();
}

template <int32_t size>
void fetch_long_value(Session& session) {
    Variables row{QV_TYPE_LONG_BINARY, size};
    EXPECT_EQ(fetch(session, "c", row), 0) << session.message();
    EXPECT_EQ(row[0].indicator, 0);
    const std::string value = row[0].bytes();
    EXPECT_EQ(value.size(), static_cast<size_t>(size));
    EXPECT_TRUE(value == varied_text(size));
}

// A prefetch asked for beside the fetch finds no more rows.
Items array_reply(const Terms&, const Incoming& request) {
    const bool prefetch_too = request.items().back().tag == request::prefetch;
    return rows(1, array_rows).end().success() + (prefetch_too ? Items{}.end().status(row_not_found) : Items{});
}

void fetch_array(Session& session) {
    Variables array{QV_TYPE_INT32, 0, array_rows};
    EXPECT_EQ(fetch(session, "c", array, 1, array_rows), 0) << session.message();
    EXPECT_EQ(session.row_count(), array_rows);
    int32_t right = 0;
    while (right < array_rows && array[right].indicator == 0 && array[right].number<int32_t>() == right + 1) ++right;
    EXPECT_EQ(right, array_rows) << "rows before the first wrong one";
}

Items refusal_reply(const Terms&, const Incoming&) {
    return executed().status(refusal);
}

void execute_refused(Session& session) {
    session.execute("SELECT * FROM missing");
    EXPECT_EQ(session.outcome(), std::to_string(refusal.sqlcode) + " " + refusal.sqlstate);
    EXPECT_EQ(session.arguments(), refusal.arguments.front());
    EXPECT_EQ(session.message(), refusal.text);
}

const ReplyCase reply_cases[] = {
    {"LongValueOf1000000Bytes", open_cursor, long_value_reply<1'000'000>, fetch_long_value<1'000'000>},
    {"LongValueOf256000Bytes", open_cursor, long_value_reply<256'000>, fetch_long_value<256'000>},
    {"ArrayOf1000Rows", open_cursor, array_reply, fetch_array},
    {"Refusal", nothing, refusal_reply, execute_refused},
};

class LinkEndsBehindTheReply : public LinkEndTest<ReplyCase> {
protected:
    void SetUp() override {
        ASSERT_THAT(read_file("connect.log"), HasSubstr("Using version " + std::string{socket_version(way())}));
    }

    // The next request gets the reply, and the link ends right behind it.
    void answer_and_end(Items (*reply_to)(const Terms&, const Incoming&)) {
        session.on_request([reply_to, end = end()](Conversation& server, const Incoming& request) {
            send_and_end(server, reply_to(server.channel().terms(), request), end);
        });
    }

    SocketLibrary socket_library{way()};
    Session session{{}, "LOG=connect.log"};
};

TEST_P(LinkEndsBehindTheReply, TheWholeReplyIsReadAndTheNextRequestMeetsTheLoss) {
    reply_case().prepare(session);
    answer_and_end(reply_case().reply);
    {
        const ReadersAwaitLinkEnd held;
        reply_case().request(session);
    }
    session.execute("next");
    EXPECT_EQ(session.outcome(), loss_outcome);
    session.expect_disconnected();
}

INSTANTIATE_TEST_SUITE_P(Tcp, LinkEndsBehindTheReply, with_every_end_and_way(reply_cases), reply_end_and_way_name);

}  // namespace
}  // namespace qv::test
