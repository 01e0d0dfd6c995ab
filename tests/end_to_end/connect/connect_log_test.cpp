#include "connect_fixture.h"

namespace qv::test {
namespace {

using testing::HasSubstr;

using ConnectLog = ConnectFixture;

// Nothing listens on port 1.
const std::string nowhere = "ENG=x;UID=u;PWD=secret;LINKS=tcpip(Host=127.0.0.1;Port=1;DoBroadcast=NONE)";

TEST_F(ConnectLog, EachConnectAppendsADatedAccountWithoutSecrets) {
    const std::string parameters = "LOG=a.log;DBKEY=secret;DBS=-ek secret;" + nowhere;
    EXPECT_EQ(client.connect(parameters), -100);
    const std::string first = read_file("a.log");
    const std::regex header{R"(^\r\n[A-Z][a-z]{2} [A-Z][a-z]{2} \d\d \d{4} \d\d:\d\d:\d\d\r\n\d\d:\d\d:\d\d \w)"};
    EXPECT_TRUE(std::regex_search(first, header)) << first;
    EXPECT_THAT(first, HoldsInOrder(Texts{"PWD=********", message_text(9517), message_text(9520), message_text(9522)}));
    EXPECT_THAT(first, Not(HasSubstr("secret")));

    EXPECT_EQ(client.connect(parameters), -100);
    EXPECT_TRUE(std::regex_search(read_file("a.log").substr(first.size()), header));
}

TEST_F(ConnectLog, TellsEveryStageAndNumbersTheLinesAfterTheLogin) {
    peer.serve([](Conversation& server) {
        server.accept_terms([](Terms& terms) {
            terms.language = "german";
            terms.version_minor = 3;
            terms.version_third = 4;
        });
        answer_login(server, {-83, "08W10"});
        server.expect_request(request::start_database);
        server.answer(Items{}.success());
        grant_login(server);
    });
    ASSERT_EQ(connect("LOG=a.log;COMP=yes"), 0);
    EXPECT_THAT(
        read_file("a.log"),
        HoldsInOrder(Texts{message_text(9517), message_text(10015, {"10", "3", "4", "2744"}), message_text(9724),
                           "german", message_text(9490), "API=QVLIB", message_text(9521), message_text(8764),
                           message_text(8767), message_text(8769), " [    7] " + message_text(8762)}));
}

TEST_F(ConnectLog, TheCallbackHearsTheServersTextWithoutALogFile) {
    static std::string heard;
    static SQLCA* heard_for = nullptr;
    const a_text_callback listen = [](SQLCA* sqlca, const char* text) {
        if (!std::string_view{text}.starts_with("Server says")) return;
        heard += text;
        heard_for = sqlca;
    };
    db_register_a_callback(client, QV_CALLBACK_LOG_LINE, reinterpret_cast<a_callback>(listen));
    for (const Status& verdict :
         {Status{-103, "28000", "Server says no."}, Status{120, "01000", "Server says beware."}}) {
        peer.serve([verdict](Conversation& server) {
            server.accept_terms();
            answer_login(server, verdict);
        });
        EXPECT_EQ(connect(), verdict.sqlcode);
    }
    EXPECT_EQ(heard, "Server says no.Server says beware.");
    EXPECT_EQ(heard_for, &client.sqlca);
}

TEST_F(ConnectLog, ThePacketTraceBeginsWithTheVersionAndHoldsTheMaskedParameters) {
    serve_login();
    ASSERT_EQ(connect(R"(DUMP=a\b\c)"), 0);
    db_string_disconnect(client, "");
    db_fini(client);

    const std::string trace = read_file(R"(a\b\c\conn_1.dmp)");
    const auto bytes = [](const char* digits) {
        const ByteString decoded = hex(digits);
        return std::string{decoded.begin(), decoded.end()};
    };
    EXPECT_TRUE(trace.starts_with(bytes("13 00 06 05")));
    EXPECT_THAT(trace, HoldsInOrder(Texts{"TWL Version: 10.0.0.2744", bytes("B7 00 06 00"), bytes("B7 00 06 01"),
                                          "UID=u;PWD=********", bytes("00 00 06 03")}));
}

}  // namespace
}  // namespace qv::test
