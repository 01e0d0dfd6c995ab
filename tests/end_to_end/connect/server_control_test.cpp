#include "connect_fixture.h"

namespace qv::test {
namespace {

class ServerControl : public ConnectFixture {
protected:
    // Logs in, and then expects this one request, scrambled.
    void connect_and_expect(const Items& request, const std::optional<Items>& reply) {
        peer.serve([=](Conversation& server) {
            server.accept_login();
            EXPECT_EQ(server.expect(request).packets.at(0).at(1), packet_bit::last | packet_bit::scrambled);
            if (reply) return server.answer(*reply);
            server.close();
        });
        ASSERT_EQ(connect(), 0);
    }

    void serve_transient(const Items& request, const Items& reply, Terms::encryption_type encryption) {
        peer.serve([=](Conversation& server) {
            const Terms proposal = Terms::decode(server.accept_terms().bytes);
            EXPECT_EQ(proposal.encryption, encryption);
            EXPECT_EQ(proposal.liveness_seconds, 0);
            server.expect(request);
            server.answer(reply);
            expect_hang_up(server);
        });
    }

    bool still_connected() {
        dbpp_setconnect(client, nullptr);
        return client.code() == 0;
    }

    static Items stop_database(uint8_t unconditional, std::string_view name) {
        return Items{}.number(request::stop_database, unconditional).item(tag::text, name);
    }

    const Items success = Items{}.success();
    const Items refusal = Items{}.status({-109, "08W06"});
};

TEST_F(ServerControl, FindingAServerGivesItsFlags) {
    set_environment("SQLCONNECT", peer.links() + ";ENC=tls;IgnoreCache=YES");
    serve_transient(Items{}.item(request::find_server), Items{}.success({{slot::server_flags, 0x50203}}),
                    Terms::simple);
    EXPECT_EQ(db_find_engine(client, "s"), 0x203);
    EXPECT_EQ(client.code(), 0);

    peer.serve([](Conversation& server) {
        server.accept_terms();
        server.expect_request(request::find_server);
        server.close();
    });
    EXPECT_EQ(db_find_engine(client, "s"), 0);
    EXPECT_EQ(client.code(), -85);

    set_environment("SQLCONNECT", "LINKS=tcpip(Host=127.0.0.1;Port=1;DoBroadcast=NONE);IgnoreCache=YES");
    EXPECT_EQ(db_find_engine(client, "s"), 0);
    EXPECT_EQ(client.code(), -100);
}

TEST_F(ServerControl, ADatabaseIsStartedOverTheCurrentConnection) {
    const Items request = Items{}.item(request::start_database, "DBF=f.db;ENG=PEER;ASTOP=TRUE;DBKEY=k");
    const std::pair<Items, int32_t> cases[] = {{success, 0}, {Items{}.status({-77, "08W29"}), 0}, {refusal, -109}};
    for (const auto& [reply, sqlcode] : cases) {
        connect_and_expect(request, reply);
        EXPECT_EQ(db_start_database(client, "DBKEY=k;DBF=f.db;ENG=PEER"), sqlcode == 0);
        EXPECT_EQ(client.code(), sqlcode);
    }
    EXPECT_EQ(db_start_database(client, "DBN=n"), 0);
    EXPECT_EQ(client.code(), -84);
    EXPECT_TRUE(still_connected());
}

TEST_F(ServerControl, AServerIsStoppedOverTheCurrentConnection) {
    connect_and_expect(Items{}.number(request::stop_server, uint8_t{0}), refusal);
    EXPECT_EQ(db_stop_engine(client, "ENG=peer"), 0);
    EXPECT_EQ(client.code(), -109);
    EXPECT_TRUE(still_connected());

    connect_and_expect(Items{}.number(request::stop_server, uint8_t{1}), std::nullopt);
    EXPECT_EQ(db_stop_engine(client, "ENG=peer;UNC=yes"), 1);
    EXPECT_FALSE(still_connected());
}

TEST_F(ServerControl, StoppingTheConnectionsOwnDatabaseEndsItWithoutAnError) {
    connect_and_expect(stop_database(0, "n"), success);
    EXPECT_EQ(db_stop_database(client, "DBN=n;DBF=f.db"), 1);
    EXPECT_EQ(db_stop_database(client, "UNC=yes"), 0);
    EXPECT_EQ(client.code(), -84);
    EXPECT_TRUE(still_connected());

    connect_and_expect(stop_database(1, "f.old"), std::nullopt);
    EXPECT_EQ(db_stop_database(client, R"(DBF=d\f.old.db;UNC=yes)"), 1);
    EXPECT_EQ(client.code(), 0);
    EXPECT_FALSE(still_connected());
}

TEST_F(ServerControl, AnotherServersDatabaseIsStoppedOverAConnectionOfItsOwn) {
    serve_login();
    ASSERT_EQ(connect(), 0);
    const std::string parameters = "ENG=other;DBN=n;ENC=simple;IgnoreCache=YES;" + peer.links();
    serve_transient(stop_database(0, "n"), success, Terms::no_encryption);
    EXPECT_EQ(db_stop_database(client, parameters.c_str()), 1);

    serve_transient(stop_database(0, "n"), Items{}.item(tag::interruption).append(refusal), Terms::no_encryption);
    EXPECT_EQ(db_stop_database(client, parameters.c_str()), 0);
    EXPECT_EQ(client.code(), -109);
    EXPECT_TRUE(still_connected());
}

TEST_F(ServerControl, NothingIsStartedWhenTheServerAnswersOrNothingIsNamed) {
    peer.serve([](Conversation& server) {
        server.accept_terms();
        expect_hang_up(server);
    });
    EXPECT_EQ(db_start_engine(client, (peer.connection_string() + ";START=no_such_program").c_str()), 1);
    EXPECT_EQ(client.sqlca.sqlerrd[1], 0);

    for (const auto& [parameters, sqlcode] : {std::pair{"FORCE=yes", -87}, {"FORCE=yes;DBN=n", -72}}) {
        EXPECT_EQ(db_start_engine(client, parameters), 0);
        EXPECT_EQ(client.code(), sqlcode);
    }
}

TEST_F(ServerControl, AProgramThatEndsWithoutANoticeIsJudgedByItsExitCode) {
    const auto start_exiting_with = [this](int exit_code) {
        db_start_engine(client, ("FORCE=yes;START=cmd /c exit " + std::to_string(exit_code) + " & rem").c_str());
        return client.code();
    };
    EXPECT_EQ(start_exiting_with(0), 0);
    EXPECT_NE(client.sqlca.sqlerrd[1], 0);
    EXPECT_EQ(start_exiting_with(3), -83);
    EXPECT_EQ(start_exiting_with(255), -81);
    EXPECT_EQ(start_exiting_with(0x10002), -82);
    EXPECT_EQ(client.arguments(), message_text(11263));
    EXPECT_EQ(start_exiting_with(STILL_ACTIVE), -82);
    EXPECT_EQ(client.arguments(), message_text(11262, {"259"}));

    EXPECT_EQ(db_start_engine(client, "FORCE=yes;START=no_such_program"), 0);
    EXPECT_EQ(client.code(), -80);
}

}  // namespace
}  // namespace qv::test
