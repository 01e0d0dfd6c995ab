// The SPX link through the library's exports, over a socket library that carries SPX on the loopback network.
#include <winsock2.h>

#include <gmock/gmock.h>

#include <thread>

#include "end_to_end/connect/connect_fixture.h"
#include "support/test_server.h"
#include "support/wire/sockets.h"

namespace qv::test {
namespace {

using testing::AllOf;
using testing::Each;
using testing::HasSubstr;
using testing::Not;
using testing::SizeIs;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0, end = 0; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

size_t lines_holding(const std::string& text, const std::string& piece) {
    const std::vector<std::string> lines = lines_of(text);
    return std::ranges::count_if(lines, [&](const std::string& line) { return line.find(piece) != std::string::npos; });
}

std::string packed_hex(const ByteString& bytes) {
    std::string text = to_hex(bytes);
    std::erase(text, ' ');
    return text;
}

// What the client broadcasts to look for a server of that name.
ByteString search_for(const std::string& name) {
    const std::string text = "_TW60SPXBROAD_" + name;
    ByteString bytes{text.begin(), text.end()};
    bytes.push_back(0);
    return bytes;
}

class SpxLink : public testing::Test {
protected:
    SpxLink() {
        set_environment("TWCHARSET", "windows-1252");
        set_environment("TWLANG", "english");
        write_file("twsrv.ini", "");
        use_standin("spx");
        set_environment("QV_SPX_RECORD", "calls.txt");
        set_environment("QV_SPX_PEER_PORT", std::to_string(server.port()));
    }

    // The server's login forgoes the server-address cache.
    int32_t connect(const std::string& link_parameters) {
        return client.connect(server.login() + ";LOG=c.log;LINKS=spx(DLL=spx_sockets.dll;" + link_parameters + ")");
    }

    // The datagrams that the client sent, as "length data address" in hexadecimal.
    static std::vector<std::string> datagrams() {
        std::vector<std::string> sent;
        for (const std::string& line : lines_of(read_file("calls.txt"))) {
            if (line.starts_with("sendto ")) sent.push_back(line.substr(7));
        }
        return sent;
    }

    TestServer server;
    Client client;
};

// Answers the first datagram that arrives on its port with any datagram, as a server of the older form would.
class Answerer {
public:
    Answerer()
        : thread_{[this] {
              char datagram[650];
              sockaddr_storage from{};
              int size = sizeof from;
              auto* const sender = reinterpret_cast<sockaddr*>(&from);
              const int length = recvfrom(socket_.socket(), datagram, sizeof datagram, 0, sender, &size);
              if (length <= 0) return;
              received = ByteString(datagram, datagram + length);
              sendto(socket_.socket(), "_TW60SPXBRESP_", 14, 0, sender, size);
          }} {}
    ~Answerer() {
        socket_.close();
        thread_.join();
    }

    [[nodiscard]] uint16_t port() const { return socket_.port(); }

    ByteString received;

private:
    ServerSocket socket_{socket_kind::datagram};
    std::thread thread_;
};

TEST_F(SpxLink, AServerFoundByBroadcastRunsAStatement) {
    Answerer answerer;
    set_environment("QV_SPX_DISCOVERY_PORT", std::to_string(answerer.port()));
    ASSERT_EQ(connect("SearchBindery=NO"), 0) << client.message();
    EXPECT_EQ(client.execute("create table t (a int)"), 0);
    EXPECT_EQ(client.execute("insert into t values (1)"), 0);
    EXPECT_EQ(client.row_count(), 1);

    const std::string answered_from =
        "127:0:0:1:" + std::to_string(answerer.port() >> 8) + ":" + std::to_string(answerer.port() & 0xFF) + "/0:0:0:1";
    EXPECT_EQ(answerer.received, search_for(server.name()));
    EXPECT_THAT(read_file("c.log"),
                HoldsInOrder(Texts{message_text(6368), message_text(7751, {answered_from}),
                                   message_text(6837, {server.name(), "SPX"}), message_text(6946)}));

    // The peer's address, cut to fit with its terminator, and nothing beyond.
    char address[64];
    EXPECT_EQ(db_get_property(client, QV_GET_PEER_ADDRESS, address, sizeof address), 1);
    EXPECT_EQ(std::string{address}, answered_from);
    char cut[8] = "xxxxxxx";
    EXPECT_EQ(db_get_property(client, QV_GET_PEER_ADDRESS, cut, 0), 0);
    EXPECT_STREQ(cut, "xxxxxxx");
    EXPECT_EQ(db_get_property(client, QV_GET_PEER_ADDRESS, cut, 5), 1);
    const std::string untouched{"\0xx\0", 4};
    EXPECT_EQ(std::string(cut, sizeof cut), answered_from.substr(0, 4) + untouched);
    db_string_disconnect(client, nullptr);
}

TEST_F(SpxLink, WithoutBroadcastsTheHostsAreProbedOrAskedForTheirNames) {
    Answerer answerer;
    const std::string host =
        "127:0:0:1:" + std::to_string(answerer.port() >> 8) + ":" + std::to_string(answerer.port() & 0xFF) + "/0:0:0:1";
    ASSERT_EQ(connect("SearchBindery=NO;DoBroadcast=direct;Host=" + host), 0) << client.message();
    EXPECT_EQ(answerer.received, search_for(server.name()));
    EXPECT_EQ(client.execute("create table t (a int)"), 0);
    db_string_disconnect(client, nullptr);

    // The server's name is asked over the connection that then serves the client.
    ASSERT_EQ(connect("DoBroadcast=NONE;Host=1:2:3:4:5:6/0:0:0:1"), 0) << client.message();
    EXPECT_EQ(client.execute("create table u (a int)"), 0);
    EXPECT_THAT(datagrams(), SizeIs(1));
    EXPECT_THAT(read_file("calls.txt"), Not(HasSubstr("bindery")));
    db_string_disconnect(client, nullptr);
}

TEST_F(SpxLink, TheAddressThatAnsweredIsRemembered) {
    Answerer answerer;
    set_environment("QV_SPX_DISCOVERY_PORT", std::to_string(answerer.port()));
    ASSERT_EQ(client.connect("UID=dba;PWD=test-password;ENG=" + server.name() +
                             ";LINKS=spx(DLL=spx_sockets.dll;SearchBindery=NO)"),
              0)
        << client.message();
    const std::string node =
        "127:0:0:1:" + std::to_string(answerer.port() >> 8) + ":" + std::to_string(answerer.port() & 0xFF) + "/0:0:0:1";
    EXPECT_THAT(read_file("twsrv.ini"),
                AllOf(HasSubstr("[" + server.name() + "]"), HasSubstr("Link=SPX"), HasSubstr("Address=" + node)));
    db_string_disconnect(client, nullptr);
}

TEST_F(SpxLink, ASilentNetworkGetsOneBroadcastASecondForTheTimeOut) {
    EXPECT_EQ(connect("Timeout=3;SearchBindery=NO"), -100);
    const ByteString search = search_for(server.name());
    EXPECT_THAT(datagrams(), AllOf(SizeIs(3), Each(std::to_string(search.size()) + " " + packed_hex(search) +
                                                   " 060000000000FFFFFFFFFFFF8875")));
    EXPECT_THAT(read_file("c.log"), HoldsInOrder(Texts{message_text(6323, {"3"}), message_text(6368),
                                                       message_text(9637), message_text(9637), message_text(6358)}));
}

// The search goes on without it, and the machine is asked only once whether it has a NetWare client.
TEST_F(SpxLink, WithoutANetWareClientTheBinderyIsNotAsked) {
    for (int attempt = 0; attempt < 3; ++attempt) EXPECT_EQ(connect("Timeout=1;DoBroadcast=DIRECT"), -100);
    const std::string log = read_file("c.log");
    EXPECT_EQ(lines_holding(log, message_text(6388, {"_TW60SPXBROAD_" + server.name()})), 3U);
    EXPECT_EQ(lines_holding(log, message_text(7755)), 1U);
    EXPECT_THAT(read_file("calls.txt"), Not(HasSubstr("bindery")));
}

TEST_F(SpxLink, WithoutSpxTheLinkFails) {
    EXPECT_EQ(client.connect(server.login() + ";LOG=c.log;LINKS=spx"), -832);
    EXPECT_THAT(read_file("c.log"), HasSubstr(message_text(6397)));
}

// All links are tried, and TCP/IP broadcasts.
using SpxLinkOnDefaultPort = SpxLink;

TEST_F(SpxLinkOnDefaultPort, WithoutSpxAllOtherLinksGoOn) {
    EXPECT_EQ(client.connect("UID=u;PWD=p;ENG=" + unique_name("none") + ";IgnoreCache=YES;LOG=c.log;LINKS=ALL"), -100);
    EXPECT_THAT(read_file("c.log"), AllOf(HasSubstr(message_text(6397)), HasSubstr(message_text(6344, {"TCPIP"}))));
}

}  // namespace
}  // namespace qv::test
