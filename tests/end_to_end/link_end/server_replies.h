// Requests whose replies from the test server hold the marker text, so that a server started with "-end-after" and
// the marker ends the link right behind them.
#pragma once

#include <ostream>
#include <string>

#include <gmock/gmock.h>

#include "end_to_end/link_end/held_readers.h"
#include "end_to_end/link_end/link_ends.h"
#include "end_to_end/statements/calls.h"
#include "support/leaks.h"

namespace qv::test {

inline const std::string marker = "link_ends_here";

// One request and its reply. `request` makes the request and checks what it brought; nothing else reads from the
// connection meanwhile.
struct ReplyCase {
    const char* name;
    void (*prepare)(Client& client);
    void (*request)(Client& client);

    friend void PrintTo(const ReplyCase& one, std::ostream* out) { *out << one.name; }
};

inline void nothing(Client& /*client*/) {}

// The marker comes first, since a long value travels in chunks and the marker must lie whole in one of them.
template <int32_t size>
void long_value(Client& client) {
    Variables value{QV_TYPE_LONG_TEXT, size};
    const std::string filler = std::to_string(size - marker.size());
    const std::string query = "SELECT '" + marker + "' || printf('%.*c', " + filler + ", 'x') AS v";
    EXPECT_EQ(execute_once(client, query, nullptr, value), 0) << client.message();
    EXPECT_EQ(value[0].indicator, 0);
    const std::string bytes = value[0].bytes();
    EXPECT_EQ(bytes.size(), static_cast<size_t>(size));
    EXPECT_TRUE(bytes == marker + std::string(size - marker.size(), 'x'));
}

inline constexpr uint16_t array_rows = 1000;

inline void open_rows(Client& client) {
    const std::string query = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                              std::to_string(array_rows) + ") SELECT '" + marker + "' || i AS v FROM n";
    ASSERT_EQ(open(client, "c", prepare(client, query)), 0) << client.message();
}

inline void fetch_array(Client& client) {
    Variables array{QV_TYPE_TEXT, 30, array_rows};
    EXPECT_EQ(fetch(client, "c", array, 1, array_rows), 0) << client.message();
    EXPECT_EQ(client.row_count(), array_rows);
    int right = 0;
    while (right < array_rows && array[right].bytes() == marker + std::to_string(right + 1)) ++right;
    EXPECT_EQ(right, array_rows) << "rows before the first wrong one";
}

inline void execute_refused(Client& client) {
    const std::string why = "no such table: " + marker;
    execute_once(client, "SELECT * FROM " + marker, nullptr);
    EXPECT_EQ(client.outcome(), "-131 42W04");
    EXPECT_EQ(client.arguments(), why);
    EXPECT_THAT(client.message(), testing::HasSubstr(why));
}

}  // namespace qv::test
