#include "peer_fixture.h"
#include "support/host_variables.h"

namespace qv::test {
namespace {

using namespace std::string_literals;
using testing::HasSubstr;

class Properties : public PeerTest {
protected:
    std::string get(int32_t property, int32_t size) {
        std::string buffer(size + 1, '?');
        const int result = db_get_property(client, property, buffer.data(), size);
        EXPECT_EQ(result, client.code() >= 0);
        EXPECT_EQ(buffer.back(), '?');
        return result != 0 ? buffer.c_str() : client.outcome();
    }
};

TEST_F(Properties, AreCutToFit) {
    EXPECT_EQ(get(QV_GET_LIBRARY_VERSION, 6), "10.0.");
    EXPECT_EQ(get(7, 100), "-735 08W24");
    EXPECT_EQ(get(QV_GET_PEER_ADDRESS, 100), "-101 08003");
    EXPECT_EQ(get(QV_GET_LIBRARY_VERSION, 100), "10.0.0.2744");
    connect("");
    EXPECT_THAT(get(QV_GET_PEER_ADDRESS, 65536), testing::StartsWith("127.0.0.1"));
    EXPECT_EQ(get(QV_GET_PEER_ADDRESS, 4), "127");
}

TEST_F(Properties, RefusedArgumentsFailEvenBehindAnEarlierWarning) {
    char buffer[8];
    const std::function<int()> calls[] = {
        [&] { return db_get_property(client, QV_GET_LIBRARY_VERSION, buffer, -1); },
        [&] { return db_get_property(client, QV_GET_LIBRARY_VERSION, nullptr, 8); },
        [&] { return db_set_property(client, QV_SET_CLIENT_TYPE, nullptr); },
        [&] { return db_change_char_charset(client, ""); },
        [&] { return db_change_nchar_charset(client, nullptr); },
    };
    for (const auto& call : calls) {
        for (const int32_t earlier : {0, 100}) {
            client.sqlca.sqlcode = earlier;
            EXPECT_EQ(call(), 0) << &call - calls;
            EXPECT_EQ(client.code(), earlier != 0 ? earlier : -735) << &call - calls;
        }
    }
    EXPECT_EQ(db_time_change(client), 0);
    EXPECT_EQ(client.code(), -101);
}

TEST_F(Properties, TheFirstClientTypeStaysAndReachesTheServer) {
    EXPECT_EQ(db_set_property(client, QV_SET_CLIENT_TYPE, "Cobol"), 0);
    EXPECT_EQ(db_set_property(client, 1, "PHP"), 0);
    EXPECT_EQ(db_set_property(client, QV_SET_CLIENT_TYPE, "php"), 1);
    EXPECT_EQ(db_set_property(client, QV_SET_CLIENT_TYPE, "PerlDBD"), 1);
    peer.serve([](Conversation& server) { EXPECT_THAT(server.accept_login(), HasSubstr("API=PHP")); });
    EXPECT_EQ(client.connect(peer.connection_string()), 0);
}

TEST_F(Properties, TheNcharCharsetDecidesWhichLengthsAreValid) {
    connect("", [](Conversation& server) {
        server.expect(Items{}.item(request::char_charset, "cp850\0"s));
        server.answer(Items{}.status({-1, "X0001"}));
        EXPECT_EQ(server.expect_request(request::time_zone).back(), (Item{request::nchar_charset, "UTF-16\0"s}));
        server.answer(Items{}.success());
    });
    EXPECT_EQ(db_change_char_charset(client, "cp850"), 0);
    EXPECT_EQ(db_time_change(client), 1);
    EXPECT_EQ(db_change_nchar_charset(client, "UTF-16"), 1);

    HostVariables output;
    output.add(QV_TYPE_PADDED_NTEXT, 3);
    EXPECT_EQ(db_connection_info(client, QV_INFO_SERVER_NAME, output), 0);
    EXPECT_EQ(client.outcome(), "-856 07W08");
}

using ServerQueries = PeerTest;

TEST_F(ServerQueries, OnlyWarning200MeansThatQuotesAreNeeded) {
    connect("", [](Conversation& server) {
        for (const Items& reply : {Items{}.status({200, "01000"}), Items{}.success(), Items{}.status({101, "01004"})}) {
            server.expect(Items{}.item(request::needs_quotes, "a b"));
            server.answer(reply);
        }
    });
    for (const int needed : {1, 0, 0}) EXPECT_EQ(sql_needs_quotes(client, "a b"), needed);

    EXPECT_EQ(sql_needs_quotes(client, nullptr), 0);
    EXPECT_EQ(client.outcome(), "-90 WP000");
    db_delete_file(client, nullptr);
    EXPECT_EQ(client.outcome(), "-83 08W10");
}

TEST_F(ServerQueries, EachInfoItemHasItsQuery) {
    static constexpr const char* queries[] = {"select @@version", "select @@servername", "select db_name()",
                                              "select @@servername", "select @@version"};
    connect("", [](Conversation& server) {
        for (const char* query : queries) {
            const ByteString request = server.receive().bytes;
            EXPECT_THAT(std::string(request.begin(), request.end()), HasSubstr(query));
            server.answer(Items{}.number(tag::statement_id, 0U).status({-131, "42W04"}));
        }
    });
    for (uint16_t item = 0; item <= 6; ++item) {
        client.sqlca.sqlcode = 5;
        EXPECT_EQ(db_connection_info(client, item, nullptr), 0);
        EXPECT_EQ(client.code(), item >= 1 && item <= 5 ? -131 : 5) << item;
    }
}

}  // namespace
}  // namespace qv::test
