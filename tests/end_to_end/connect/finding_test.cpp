// How a connect gets from its parameters to a server.
#include <winsock2.h>

#include "connect_fixture.h"
#include "support/wire/discovery.h"

namespace qv::test {
namespace {

using testing::HasSubstr;

class Finding : public ConnectFixture {
protected:
    // With the server's name verified by a probe.
    static std::string probing(uint16_t port, const std::string& more = "") {
        return "UID=u;PWD=p;ENG=SRV1;LOG=c.log;LINKS=tcpip(Host=127.0.0.1;Port=" + std::to_string(port) + ";" +
               (more.empty() ? "DoBroadcast=NONE" : more) + ")";
    }

    // Connects while a datagram listener answers the first search with these datagrams.
    int32_t connect_through_search(const std::vector<ByteString>& answers) {
        ServerSocket listener{socket_kind::datagram};
        const std::jthread answerer{[&] {
            char search[512];
            sockaddr_storage from{};
            int size = sizeof from;
            auto* const sender = reinterpret_cast<sockaddr*>(&from);
            if (recvfrom(listener.socket(), search, sizeof search, 0, sender, &size) <= 0) return;
            for (const ByteString& answer : answers) {
                sendto(listener.socket(), reinterpret_cast<const char*>(answer.data()), static_cast<int>(answer.size()),
                       0, sender, size);
            }
        }};
        client.connect(probing(listener.port(), "DoBroadcast=DIRECT") + ";IgnoreCache=YES");
        listener.close();
        return client.code();
    }
};

TEST_F(Finding, AFaultyStringIsReportedWithTheOffendingText) {
    write_file("blanks.dsn", "[ ODBC ]\nUID=a");
    const struct {
        std::string parameters;
        std::string outcome;
        std::string argument;
    } cases[] = {
        {"FOO=1", "-95 08W49", message_text(7944, {"FOO"})},
        {"FILEDSN=missing.dsn", "-95 08W49", message_text(9372, {"missing.dsn"})},
        {"FILEDSN=blanks.dsn", "-754 08W54", message_text(8340, {"blanks.dsn"})},
    };
    for (const auto& [parameters, outcome, argument] : cases) {
        client.connect(parameters);
        EXPECT_EQ(client.outcome(), outcome);
        EXPECT_EQ(client.arguments(), argument);
    }
}

TEST_F(Finding, FaultyLinkParametersAreExplainedInTheLog) {
    const std::pair<std::string, Texts> cases[] = {
        {"Timeout=1;TO=2", {message_text(6385, {"TCPIP"}), message_text(8546, {"Timeout"})}},
        {"Port=5002-5000", {message_text(8537, {"ServerPort"})}},
        {"xyz=1", {message_text(6409, {"xyz"})}},
        {"MyIP=myhost", {message_text(8537, {"MyIP"})}},
    };
    const std::string start = "UID=u;PWD=p;ENG=srv1;IgnoreCache=YES;LOG=c.log;LINKS=tcpip(";
    for (const auto& [link_parameters, lines] : cases) {
        EXPECT_EQ(client.connect(start + link_parameters + ")"), -832);
        EXPECT_EQ(client.arguments(), as_argument(message_text(9033, {"TCPIP"}))) << link_parameters;
        EXPECT_THAT(read_file("c.log"), HoldsInOrder(lines));
    }
    EXPECT_EQ(client.connect(start + "DoBroadcast=DIRECT)"), -832);
    EXPECT_EQ(client.arguments(), as_argument(message_text(9530)));
}

TEST_F(Finding, AVerifiedServerIsRememberedAndToldItsName) {
    peer.serve([](Conversation& server) {
        const Incoming probe = server.receive(Incoming::probe);
        EXPECT_EQ(probe.packets.at(0).size(), 61U);
        server.send_raw(listing_reply({.name = "srv1"}));
        EXPECT_THAT(server.accept_login(), HasSubstr("PWD=p;ENG=SRV1;APP="));
    });
    EXPECT_EQ(client.connect(probing(peer.port())), 0);
    EXPECT_EQ(read_file("twsrv.ini"),
              "[srv1]\r\nLink=TCPIP\r\nAddress=127.0.0.1:" + std::to_string(peer.port()) + "\r\n\r\n");
}

TEST_F(Finding, AServerThatDoesNotAnswerWithTheLowerCaseNameIsPassedOver) {
    peer.serve([](Conversation& server) {
        server.receive(Incoming::probe);
        server.send_raw(listing_reply({.name = "SRV1"}));
        expect_hang_up(server);
    });
    EXPECT_EQ(client.connect(probing(peer.port())), -100);
    EXPECT_THAT(read_file("c.log"), HasSubstr(message_text(10325)));
}

TEST_F(Finding, TheAnswerToASearchLeadsToTheServersPort) {
    serve_login();
    EXPECT_EQ(connect_through_search({ByteString(700), search_reply({.name = "other", .address = "127.0.0.2"}),
                                      search_reply({.name = "srv1", .port = peer.port()})}),
              0);

    EXPECT_EQ(connect_through_search({search_reply({.name = "srv1", .port = 1})}), -832);
    EXPECT_EQ(client.arguments(), as_argument(message_text(11245, {"TCPIP"})));
}

TEST_F(Finding, TheSearchIsRepeatedUntilTheRetryTimeoutHasPassed) {
    peer.serve([](Conversation& server) {
        server.receive(Incoming::probe);
        server.close();
    });
    peer.serve([](Conversation& server) {
        server.receive(Incoming::probe);
        server.send_raw(listing_reply({.name = "srv1"}));
        server.accept_login();
    });
    EXPECT_EQ(client.connect(probing(peer.port()) + ";RetryConnTO=100"), 0);
    EXPECT_THAT(read_file("c.log"), HasSubstr(message_text(14735)));

    EXPECT_EQ(client.connect(probing(1) + ";RetryConnTO=1;IgnoreCache=YES"), -100);
}

TEST_F(Finding, APingLooksForTheServerOrAlsoLogsIn) {
    const std::string parameters = peer.connection_string();
    peer.serve([](Conversation& server) {
        server.accept_terms();
        expect_hang_up(server);
    });
    EXPECT_EQ(db_string_ping_server(client, parameters.c_str(), 0), 1);

    peer.serve([](Conversation& server) {
        server.accept_login();
        expect_hang_up(server);
    });
    EXPECT_EQ(db_string_ping_server(client, parameters.c_str(), 1), 1);
    EXPECT_EQ(client.execute("x"), -101);

    EXPECT_EQ(db_string_ping_server(client, probing(1).c_str(), 0), 0);
    EXPECT_EQ(client.code(), -100);
}

}  // namespace
}  // namespace qv::test
