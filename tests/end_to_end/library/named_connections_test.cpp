#include "peer_fixture.h"

namespace qv::test {
namespace {

class NamedConnections : public PeerTest {
protected:
    // A script that notes its disconnect.
    ScriptedPeer::Script until_disconnected(const std::string& name) {
        return [this, name](Conversation& server) {
            server.expect_request(request::disconnect);
            disconnected.push_back(name);
            server.answer(Items{}.success());
        };
    }

    std::vector<std::string> disconnected;
};

TEST_F(NamedConnections, AMalformedStringNamesItsFaultInEveryExport) {
    const auto ping_server = [](SQLCA* sqlca, const char* text) { return db_string_ping_server(sqlca, text, 0); };
    for (const auto call : {db_string_connect, db_string_disconnect, db_start_engine, db_stop_engine, db_start_database,
                            db_stop_database, +ping_server}) {
        EXPECT_EQ(call(client, "FOO=1"), 0);
        EXPECT_EQ(client.outcome(), "-95 08W49");
        EXPECT_EQ(client.arguments(), "Unknown keyword \"FOO\"");
    }

    client.connect(std::string(100, 'K') + "=1");
    EXPECT_EQ(client.sqlca.sqlerrml, 69);

    write_file("f.dsn", "[ ODBC ]\r\nUID=a\r\n");
    client.connect("FILEDSN=.\\f.dsn");
    EXPECT_EQ(client.outcome(), "-754 08W54");
    EXPECT_EQ(client.arguments(), "There is no data source \".\\f.dsn\"");
}

TEST_F(NamedConnections, DisconnectingGoesByNameOrTakesTheCurrentOne) {
    EXPECT_EQ(db_string_disconnect(client, ""), 1);
    connect("a", until_disconnected("a"));
    connect("b", until_disconnected("b"));
    connect("c", until_disconnected("c"));

    EXPECT_EQ(db_string_disconnect(client, "CON=x"), 0);
    EXPECT_EQ(client.outcome(), "-108 08W02");
    EXPECT_EQ(db_string_disconnect(client, "CON=A"), 1);
    EXPECT_EQ(db_string_disconnect(client, nullptr), 1);
    EXPECT_EQ(ping(), -101) << "no other connection becomes the current one by itself";
    EXPECT_EQ(db_string_disconnect(client, "CON=b"), 1);
    EXPECT_THAT(disconnected, testing::ElementsAre("a", "c", "b"));
}

TEST_F(NamedConnections, AllGoesFromTheNewestAndStopsAtAnError) {
    connect("a", until_disconnected("a"));
    connect("broken", [](Conversation& server) {
        server.expect_request(request::disconnect);
        server.answer(Items{}.item(tag::success).item(request::ping));
        server.receive(Incoming::closed);
    });
    connect("", until_disconnected("unnamed"));
    connect("b", until_disconnected("b"));

    EXPECT_EQ(db_string_disconnect(client, "CON=ALL"), 0);
    EXPECT_EQ(client.outcome(), "-85 08W12");
    EXPECT_THAT(disconnected, testing::ElementsAre("b", "unnamed"));
    EXPECT_EQ(db_string_disconnect(client, "CON=all"), 1);
    EXPECT_THAT(disconnected, testing::ElementsAre("b", "unnamed", "a"));
}

TEST_F(NamedConnections, ANewConnectionReplacesItsNamesakeWhateverBecomesOfThat) {
    connect("a", [](Conversation& server) {
        server.expect_request(request::disconnect);
        server.close();
    });
    connect("A", answer_ping);
    EXPECT_EQ(ping(), 0);
}

TEST_F(NamedConnections, TheFailureOfAnotherConnectionSparesTheCurrentOne) {
    connect("a", [](Conversation& server) {
        server.expect_request(request::disconnect);
        server.answer(Items{}.item(request::ping));
    });
    connect("b", answer_ping);

    dbpp_disconnect(client, "A");
    EXPECT_EQ(client.outcome(), "-85 08W12");
    dbpp_setconnect(client, "a");
    EXPECT_EQ(client.outcome(), "-108 08W02");

    peer.serve([](Conversation& server) {
        server.accept_terms();
        server.expect_request(request::login);
        server.close();
    });
    EXPECT_LT(client.connect(peer.connection_string() + ";CON=b"), 0);
    EXPECT_EQ(ping(), 0);
}

TEST_F(NamedConnections, FiniClosesThemWithoutARequest) {
    for (const char* name : {"a", "b"}) connect(name, [](Conversation& server) { server.receive(Incoming::closed); });
    db_fini(client);
    peer.finish();
}

}  // namespace
}  // namespace qv::test
