// Tests against the test server, once for each link over which it can be reached.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "calls.h"
#include "support/test_server.h"

namespace qv::test {

struct ServerLink {
    const char* name;
    std::string (*connection_string)(const TestServer& server);

    friend void PrintTo(const ServerLink& link, std::ostream* out) { *out << link.name; }
};

// TCP/IP and shared memory.
extern const std::span<const ServerLink> server_links;

class WithServer : public testing::TestWithParam<ServerLink> {
protected:
    void SetUp() override { connect(); }

    // Replaces the client's connection.
    void connect(const std::string& more_parameters = "") {
        ASSERT_EQ(client.connect(GetParam().connection_string(server) + ";" + more_parameters), 0) << client.message();
    }

    void run(const std::string& statement) { ASSERT_EQ(client.execute(statement), 0) << client.message(); }

    // The rest of a statement that has a table n(i) of the numbers from 1 to `count`.
    static std::string with_numbers(int64_t count, const std::string& rest) {
        return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
               ") " + rest;
    }

    // The one value of a query.
    std::string text_of(const std::string& query) {
        Variables value{QV_TYPE_TEXT, 1000};
        EXPECT_EQ(execute_once(client, query, nullptr, value), 0) << client.message();
        return value[0].bytes();
    }

    TestServer server;
    Client client;
};

}  // namespace qv::test
