#include <future>

#include "connect_fixture.h"

namespace qv::test {
namespace {

using testing::HasSubstr;

const Status database_not_found{-83, "08W10"};
const Status already_running{-77, "08W29"};

class Login : public ConnectFixture {
protected:
    std::string login_string(const std::string& parameters, const Conversation::AdjustTerms& adjust = {}) {
        auto sent = std::make_shared<std::promise<std::string>>();
        peer.serve([=](Conversation& server) { sent->set_value(server.accept_login(adjust)); });
        EXPECT_EQ(client.connect(parameters), 0) << parameters;
        return sent->get_future().get();
    }

    // With the identification string left out.
    std::string login_pairs(const std::string& parameters, const Conversation::AdjustTerms& adjust = {}) {
        return std::regex_replace(login_string(parameters, adjust), std::regex{"APP='([^']|'')*'"}, "APP");
    }

    static void answer_database_start(Conversation& server, const Items& reply = Items{}.success()) {
        server.expect_request(request::start_database);
        server.answer(reply);
    }
};

TEST_F(Login, TheRequestIsScrambledAndAsksForAConnectionNumber) {
    peer.serve([](Conversation& server) {
        server.accept_terms();
        const Incoming login = server.receive();
        EXPECT_THAT(login.items(), testing::ElementsAre(testing::Field(&Item::tag, request::login),
                                                        Item{tag::connection_number, packed(0U)}));
        EXPECT_EQ(login.packets.at(0).at(1), packet_bit::last | packet_bit::scrambled);
        server.answer(hex("05 85 07 00 00 00 01 42 01 00"));
        server.expect(Items{}.item(request::disconnect));
        server.answer(Items{}.success());
    });
    EXPECT_EQ(connect(), 0);
    EXPECT_EQ(db_string_disconnect(client, ""), 1);
}

TEST_F(Login, TheLoginStringNamesDatabaseUserAndConnection) {
    const std::string usual = peer.connection_string();
    const auto version_9 = [](Terms& terms) { terms.version_major = 9; };
    EXPECT_EQ(login_pairs(usual + ";DBKEY=k;KRB=no"), "UID=u;PWD=p;APP");
    EXPECT_EQ(login_pairs(usual + ";DBKEY=k;ASTOP=off;DBS=-r;CON=c;DBF=f.db;DBN=n;PWD=it's me"),
              "DBN=n;DBF=f.db;UID=u;PWD='it''s me';CON=c;APP;DBS=-r;AUTOSTOP=NO;DBKEY=k");
    EXPECT_EQ(login_pairs(usual + ";DBF=f.db;DBN=n", version_9), "DBN=n@f.db;UID=u;PWD=p;APP");
    EXPECT_EQ(login_pairs(usual + ";DBF=f.db", version_9), "DBN=@f.db;UID=u;PWD=p;APP");
    EXPECT_EQ(login_pairs(usual, version_9), "UID=u;PWD=p;APP");
}

// The links come from the environment, since the older call takes none.
TEST_F(Login, TheOlderConnectCallQuotesWhatItIsGivenAndKeepsItsName) {
    set_environment("SQLCONNECT", peer.links());
    auto sent = std::make_shared<std::promise<std::string>>();
    peer.serve([sent](Conversation& server) {
        sent->set_value(server.accept_login());
        server.expect_request(request::disconnect);
        server.answer(Items{}.success());
    });
    dbpp_connect_40(client, "dba", "it's", "peer", "c;UID=other", nullptr);
    ASSERT_EQ(client.code(), 0) << client.message();
    EXPECT_EQ(std::regex_replace(sent->get_future().get(), std::regex{"APP='([^']|'')*'"}, "APP"),
              "UID=dba;PWD='it''s';CON='c;UID=other';APP");

    dbpp_disconnect(client, "C;uid=OTHER");
    EXPECT_EQ(client.outcome(), "0 00000");
}

TEST_F(Login, AnEncryptedPasswordServesWhenThereIsNoOther) {
    EXPECT_EQ(login_pairs("UID=u;ENP=2BBE;ENG=s;" + peer.links()), "UID=u;PWD=pw;APP");
    EXPECT_EQ(login_pairs("UID=u;ENP=2BBE;PWD=p;ENG=s;" + peer.links()), "UID=u;PWD=p;APP");
    EXPECT_EQ(login_pairs("UID=u;ENP=2BB;ENG=s;" + peer.links()), "UID=u;APP");
}

TEST_F(Login, ThePositionalFormKeepsTheFileOutOfTheFirstLogin) {
    set_environment("SQLCONNECT", peer.links());
    peer.serve([](Conversation& server) {
        server.accept_terms();
        EXPECT_THAT(server.expect_request(request::login).front().data, testing::StartsWith("UID=u;PWD=p;CON=c;"));
        server.answer(Items{}.number(tag::connection_number, 0U).status(database_not_found));
        EXPECT_THAT(server.expect_request(request::start_database).front().data, HasSubstr("DBF=d\\f.db;ENG=f;"));
        server.answer(Items{}.success());
        grant_login(server);
    });
    EXPECT_EQ(client.connect("u,p,d\\f.db,c"), 0);
}

TEST_F(Login, TheIdentificationStringDescribesTheClient) {
    char process[16];
    std::snprintf(process, sizeof process, "0x%lx", GetCurrentProcessId());
    const std::string long_text(400, 'x');
    EXPECT_THAT(
        login_string(peer.connection_string() + ";APP='a;" + long_text + "'"),
        HoldsInOrder(Texts{"APP='IP=", ";HOST=", ";OS=''Windows ", ";PID=" + std::string{process} + ";THREAD=0x",
                           ";EXE=", "connect_end_to_end.exe",
                           ";VERSION=10.0.0.2744;API=QVLIB;TIMEZONEADJUSTMENT=", ";APPINFO=''a;" + long_text + "'''"}));

    ASSERT_EQ(db_set_property(client, 0, "php"), 1);
    EXPECT_THAT(login_string(peer.connection_string()), AllOf(HasSubstr(";API=PHP;"), Not(HasSubstr("APPINFO"))));
}

TEST_F(Login, AFailedLoginClosesTheConnectionAndLeavesAnError) {
    const Items numbered = Items{}.number(tag::connection_number, 1U);
    const std::pair<Items, int32_t> cases[] = {
        {Items{numbered}.status({-103, "28000", "Wrong password"}), -103},
        {Items{}.success(), -105},
        {Items{}.number(tag::connection_number, uint16_t{1}).success(), -105},
        {Items{numbered}.item(tag::success).item(tag::text), -105},
        {Items{numbered}.success().end(), -105},
        {Items{}.item(tag::interruption).status({-73, "08S01"}), -73},
    };
    for (const auto& [reply, sqlcode] : cases) {
        peer.serve([reply = reply](Conversation& server) {
            server.accept_terms();
            server.expect_request(request::login);
            server.answer(reply);
            expect_hang_up(server);
        });
        EXPECT_EQ(db_string_connect(client, peer.connection_string().c_str()), 0);
        EXPECT_EQ(client.code(), sqlcode) << to_hex(reply.bytes());
        EXPECT_EQ(client.execute("x"), -101);
    }
}

TEST_F(Login, AServerThatHangsUpIsAnErrorAtEveryStage) {
    for (int exchanges = 0; exchanges <= 3; ++exchanges) {
        peer.serve([exchanges](Conversation& server) {
            if (exchanges > 0) server.accept_terms();
            if (exchanges > 1) answer_login(server, database_not_found);
            if (exchanges > 2) answer_database_start(server);
            server.channel().receive();
            server.close();
        });
        EXPECT_LT(connect(), 0) << "after " << exchanges;
    }
}

TEST_F(Login, AFailedConnectLeavesTheCurrentConnectionWorking) {
    peer.serve([](Conversation& server) {
        server.accept_login();
        server.expect_request(request::execute_immediate);
        server.answer(Items{}.end().number(tag::cursor_id, 0U).success());
    });
    ASSERT_EQ(connect("CON=a"), 0);
    peer.serve([](Conversation& server) {
        server.accept_terms();
        answer_login(server, database_not_found);
        answer_database_start(server);
        server.expect_request(request::login);
        server.answer(Items{}.item(tag::text));
        expect_hang_up(server);
    });
    EXPECT_LT(connect("CON=b"), 0);
    EXPECT_EQ(client.execute("x"), 0);
}

TEST_F(Login, AConnectionThatTheServerHungUpGoesWithoutTakingTheOthers) {
    // The server hangs up once the login has been taken: a link lost right behind a reply would lose the reply too.
    const auto logged_in = std::make_shared<std::promise<void>>();
    peer.serve([logged_in](Conversation& server) {
        server.accept_login();
        logged_in->get_future().wait();
        server.close();
    });
    const int32_t first = connect("CON=a");
    logged_in->set_value();
    ASSERT_EQ(first, 0);
    peer.serve([](Conversation& server) {
        server.accept_login();
        server.expect_request(request::execute_immediate);
        server.answer(Items{}.end().number(tag::cursor_id, 0U).success());
    });
    ASSERT_EQ(connect("CON=b"), 0);

    dbpp_disconnect(client, "A");
    EXPECT_EQ(client.outcome(), "-85 08W12");
    EXPECT_EQ(client.execute("x"), 0);
    dbpp_setconnect(client, "a");
    EXPECT_EQ(client.outcome(), "-108 08W02");
}

TEST_F(Login, ADatabaseThatIsNotRunningIsStartedAtMostTenTimes) {
    const std::string links = "tcpip(host=127.0.0.1;port=" + std::to_string(peer.port()) + ";Verify=NO)";
    peer.serve([links](Conversation& server) {
        server.accept_terms();
        answer_login(server, database_not_found);
        for (int start = 0; start < 10; ++start) {
            server.expect(
                Items{}.item(request::start_database, "UID=dba;DBF=f.db;ENG=s;ASTOP=TRUE;LINKS='" + links + "'"));
            server.answer(Items{}.success());
            answer_login(server, database_not_found);
        }
        expect_hang_up(server);
    });
    EXPECT_EQ(client.connect("UID=dba;DBF=f.db;ENG=s;LINKS=" + links), -83);
}

TEST_F(Login, TheServersReasonForNotStartingTheDatabaseIsReported) {
    const std::pair<Items, int32_t> cases[] = {{Items{}.status({-84, "08W11"}), -84}, {Items{}.item(tag::text), -82}};
    for (const auto& [reply, sqlcode] : cases) {
        peer.serve([reply = reply](Conversation& server) {
            server.accept_terms();
            answer_login(server, {-76, "08W28"});
            answer_database_start(server, reply);
            expect_hang_up(server);
        });
        EXPECT_EQ(connect(), sqlcode);
    }
}

TEST_F(Login, ADatabaseThatIsStoppingMakesTheConnectStartOverAtMostTenTimes) {
    const auto stopping = [](Conversation& server) {
        server.accept_terms();
        answer_login(server, database_not_found);
        answer_database_start(server, Items{}.status(already_running));
        answer_login(server, {-76, "08W28"});
        expect_hang_up(server);
    };
    for (int attempt = 0; attempt < 10; ++attempt) peer.serve(stopping);
    EXPECT_EQ(connect(), -77);

    peer.serve(stopping);
    serve_login();
    EXPECT_EQ(connect(), 0);
}

}  // namespace
}  // namespace qv::test
