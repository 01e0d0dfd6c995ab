// The requests and replies of cursor 9, whose one column is an integer unless a test says otherwise.
#pragma once

#include "calls.h"
#include "support/session.h"

namespace qv::test {

inline constexpr uint32_t cursor_id = 9;
inline constexpr uint32_t whole_budget = 0x10000;
inline constexpr uint16_t with_variables = 0x10;

inline const Status row_unavailable{-197, "24503"};
inline const Status some_error{-121, "42501", "Not allowed", {"why"}};

// The requests, to be joined with +.

inline Items operator+(Items first, const Items& second) {
    return first.append(second);
}

inline Items no_new_bindings() {
    return Items{}.number(request::bindings, cursor_id, uint16_t{0}).end();
}

inline Items binding(const Items& descriptor, uint16_t column = 0) {
    return Items{}
        .number(request::bindings, cursor_id, uint16_t{0})
        .number(tag::binding, column)
        .append(descriptor)
        .end();
}

inline Items integer_type() {
    return Items{}.number(type_tag::int32, uint16_t{0});
}
inline Items text_type(uint32_t length) {
    return Items{}.number(type_tag::string, length, uint16_t{0});
}

inline Items fetch_request(int32_t offset = 1, uint16_t rows = 1, uint16_t mode = with_variables) {
    return Items{}.number(request::fetch, cursor_id, offset, rows, mode);
}

inline Items prefetch_request(uint16_t rows = 10, uint32_t spare = whole_budget, uint16_t fetch_size = 0xFFFF) {
    return Items{}.number(request::prefetch, cursor_id, spare, fetch_size, rows, uint16_t{1}, uint16_t{0});
}

inline Items moved(uint16_t delta, uint32_t id = cursor_id) {
    return Items{}.number(request::position, id, delta);
}

// The replies.

inline Items rows(int32_t first, int32_t last) {
    Items items;
    for (int32_t number = first; number <= last; ++number) items.number(value_tag::int32, number).end_row();
    return items;
}

// One whole part of a reply.
inline Items part(int32_t first, int32_t last) {
    return rows(first, last).end().success();
}

inline Items text_row(std::string_view text) {
    return Items{}.item(value_tag::string, text).end_row();
}

// A session with the cursor open as "c".
class CursorTest : public testing::Test {
protected:
    explicit CursorTest(const std::string& parameters = "", uint32_t open_flags = 0, uint32_t columns = 1)
        : session{{}, parameters} {
        session.open("c", cursor_id, open_flags, columns);
    }

    // The first fetch gets row 1, and leaves this prefetch reply outstanding.
    void start_with(const Items& prefetched) {
        session.answer(part(1, 1) + prefetched);
        ASSERT_EQ(next(), 1);
    }

    // Brings the outstanding reply into the cache.
    void ping(const Items& deferred = {}) {
        session.expect(deferred + Items{}.item(request::ping), Items{}.item(request::ping));
        db_ping_server(session, 0, nullptr, nullptr);
        EXPECT_EQ(session.code(), 0);
    }

    int32_t next(int32_t offset = 1) { return next_number(session, "c", offset); }

    // Any next fetch is answered with this row and, if it asks for more, with no more.
    void serve_row(int32_t number, const Items& beginning) {
        session.on_request([=](Conversation& server, const Incoming& got) {
            EXPECT_TRUE(to_hex(got.bytes).starts_with(to_hex(beginning.bytes()))) << to_hex(got.bytes);
            const bool wants_more = got.items().back().tag == request::prefetch;
            server.answer(part(number, number) + (wants_more ? part(1, 0) : Items{}));
        });
    }

    Session session;
};

}  // namespace qv::test
