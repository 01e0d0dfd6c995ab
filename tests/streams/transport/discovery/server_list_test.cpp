#include "streams/transport/discovery/server_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/leaks.h"

namespace qv {
namespace {

using testing::ElementsAre;

std::vector<std::string> listing(c_srv_list& servers) {
    std::vector<std::string> lines;
    for (const c_srv_entry* entry = servers.first(); entry != nullptr; entry = servers.next()) {
        lines.push_back(entry->name.value_or("?") + ':' + std::to_string(entry->port));
        for (const std::string& database : entry->databases) lines.back() += ' ' + database;
    }
    return lines;
}

TEST(ServerList, OrdersByNameAndMergesRepeatedAnswers) {
    c_srv_list servers;
    servers.add({.port = 1});
    servers.add({.port = 2, .name = "beta"});
    servers.add({.port = 1, .name = "alpha"}, "demo");
    servers.add({.port = 1, .name = "beta"});
    servers.add({.port = 1, .name = "Alpha"});
    servers.add({.port = 1, .name = "alpha"}, "Demo");
    servers.add({.port = 1, .name = "alpha"}, "books");
    servers.add({.port = 1}, "nameless");
    EXPECT_THAT(listing(servers), ElementsAre("Alpha:1", "alpha:1 demo books", "beta:2", "beta:1", "?:1 nameless"));
    EXPECT_EQ(servers.next(), nullptr);
}

TEST(ServerList, MatchesOnlyTheAddressesThatAreAskedFor) {
    const c_net_addr address{0x01020304};
    c_srv_list servers;
    servers.add({.name = "a"});
    servers.add({.name = "a", .address_text = "text", .address = address});
    const c_srv_entry* plain = servers.first();
    const c_srv_entry* located = servers.next();
    ASSERT_NE(located, nullptr);

    EXPECT_EQ(servers.find({.name = "a"}), plain);
    EXPECT_EQ(servers.find({.name = "a", .address = address.with_port(9)}), located);
    EXPECT_EQ(servers.find({.name = "a", .address_text = "text"}), located);
    EXPECT_EQ(servers.find({.name = "a", .address_text = "Text"}), nullptr);
    EXPECT_EQ(servers.find({.name = "a", .address = c_net_addr{5}}), nullptr);
    EXPECT_EQ(servers.find({.protocol = link_protocol::spx, .name = "a"}), nullptr);
}

TEST(ServerList, RemovalRestartsTheWalk) {
    c_srv_list servers;
    EXPECT_FALSE(servers.remove_current());
    for (const char* name : {"a", "b", "c"}) servers.add({.name = name});
    servers.next();
    EXPECT_TRUE(servers.remove_current());
    EXPECT_TRUE(servers.remove_current());
    EXPECT_THAT(listing(servers), ElementsAre("c:0"));

    const test::FailingAllocation no_memory{qv_checked_state};
    EXPECT_FALSE(servers.add({.name = "d"}));
}

}  // namespace
}  // namespace qv
