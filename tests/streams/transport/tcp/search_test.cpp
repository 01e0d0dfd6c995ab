#include <thread>

#include "streams/transport/discovery/discovery_packet.h"
#include "streams/transport/net/address_text.h"
#include "streams/transport/tcp/enumeration.h"
#include "streams/transport/tcp/started_port.h"
#include "support/wire/discovery.h"
#include "support/wire/sockets.h"

namespace qv {
namespace {

using test::at;
using test::ByteString;
using test::hex;
using test::listing_reply;
using test::search_reply;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::IsSupersetOf;

// Answers every datagram with these.
class Responder {
public:
    explicit Responder(std::vector<ByteString> replies) : thread_{[this, replies] { serve(replies); }} {}

    ~Responder() {
        socket_.close();
        thread_.join();
    }

    [[nodiscard]] std::string port_option() const { return ";Port=" + std::to_string(socket_.port()); }

    [[nodiscard]] ByteString last_request() const {
        const std::lock_guard guard{lock_};
        return request_;
    }

private:
    void serve(const std::vector<ByteString>& replies) {
        for (;;) {
            std::array<char, 1000> request;
            SocketAddress sender;
            const int size =
                recvfrom(socket_.socket(), request.data(), request.size(), 0, as_sockaddr(sender), &sender.length);
            if (size < 0 && WSAGetLastError() == WSAECONNRESET) continue;
            if (size < 0) return;

            const std::lock_guard guard{lock_};
            request_.assign(request.begin(), request.begin() + size);
            for (const ByteString& reply : replies) {
                sendto(socket_.socket(), text_of(reply).data(), reply.size(), 0, as_sockaddr(sender), sender.length);
            }
        }
    }

    test::ServerSocket socket_{test::socket_kind::datagram};
    mutable std::mutex lock_;
    ByteString request_;
    std::thread thread_;
};

const ByteString oversized(max_discovery_datagram_size + 1, 'x');

// Every search also goes to the default port.
struct SearchDefaultPort : test::StartedPort {
    // Where the datagrams of one pass go, none of which is really sent.
    std::vector<std::string> destinations(const std::string& link_params) {
        static std::vector<std::string> sent;
        sent.clear();
        winsock_table.sendto = [](SOCKET, const char*, int size, int, const sockaddr* to, int length) {
            sent.push_back(to_text(net_address_of(to, length), address_form::with_port));
            return size;
        };
        winsock_table.select = [](auto...) { return 0; };
        winsock_table.connect = [](auto...) { return test::fail_with(WSAECONNREFUSED); };
        EXPECT_EQ(connect("Timeout=1;" + link_params), transport_result::not_found);
        return sent;
    }

    test::ServerSocket listener{test::socket_kind::stream};
};

TEST_F(SearchDefaultPort, ABroadcastFindsTheServerOnEitherFamilyAndLibrary) {
    const Responder responder{{search_reply({.name = "srv", .port = listener.port()})}};
    const std::pair<std::string, std::string> cases[] = {
        {"MyIP=192.0.2.1", "192.0.2.1"},
        {"MyIP=NONE;ipv6=no", "192.0.2.1"},
        {"MyIP=2001:db8::1;ipv6=only", "("},
        {"MyIP=192.0.2.1;DLL=" + test::version_1_library(), "192.0.2.1"},
    };
    for (const auto& [link_params, address] : cases) {
        start(link_params);
        ASSERT_EQ(connect(link_params + responder.port_option()), transport_result::ok) << link_params;
        EXPECT_THAT(attempt.address, testing::StartsWith(address));
        EXPECT_EQ(attempt.connection->peer_port(), listener.port());
        EXPECT_EQ(test::searched_name(responder.last_request()), "srv");
    }
}

TEST_F(SearchDefaultPort, PassesOverEverythingButTheWantedReply) {
    ByteString nameless = search_reply({.name = "srv"});
    nameless.resize(sizeof "STRMBRESPsrv");
    for (const uint8_t byte : hex("0004 0003 0001  00 00")) nameless.push_back(byte);
    const Responder responder{{
        oversized,
        hex("FF"),
        nameless,
        search_reply({.name = "Srv", .port = 9, .address = "127.0.0.3"}),
        search_reply({.name = "srv", .port = listener.port()}),
    }};
    ASSERT_EQ(connect("DoBroadcast=DIRECT;Host=127.0.0.1" + responder.port_option()), transport_result::ok);
    EXPECT_EQ(attempt.address, at("127.0.0.1", listener.port()));
    EXPECT_EQ(host.count(msg::tcp_unwanted_reply, "127.0.0.1"), 4);
}

TEST_F(SearchDefaultPort, AReplyMayNameAnotherAddress) {
    const Responder responder{{
        search_reply({.name = "srv", .port = listener.port(), .address = "127.0.0.3"}),
        search_reply({.name = "srv", .port = listener.port(), .address = "qvtest:9"}),
    }};
    const std::string link_params = "DoBroadcast=DIRECT;Host=127.0.0.1" + responder.port_option();
    ASSERT_EQ(connect(link_params), transport_result::ok);
    EXPECT_EQ(attempt.address, at("127.0.0.3", listener.port()));
    ASSERT_EQ(connect(link_params + ";LocalOnly=YES"), transport_result::ok);
    EXPECT_EQ(attempt.address, at("192.0.2.1", listener.port()));

    listener.close();
    EXPECT_EQ(connect(link_params), transport_result::failed);
}

TEST_F(SearchDefaultPort, SendsWhereTheOptionsSay) {
    EXPECT_THAT(destinations(""), IsSupersetOf({"192.0.2.255:2638", "127.255.255.255:2638", "(ff02::1):2638"}));
    EXPECT_THAT(destinations("Broadcast=10.0.0.255,nowhere,10.1.0.255:7,ff02::2;Port=1,2"),
                ElementsAre("10.0.0.255:1", "10.0.0.255:2", "10.0.0.255:2638", "10.1.0.255:7", "(ff02::2):1",
                            "(ff02::2):2", "(ff02::2):2638"));
    EXPECT_THAT(destinations("DoBroadcast=DIRECT;Host=QVTEST:7,192.0.2.9,127.0.0.1:8,2001:db8::1;Port=2638,1"),
                ElementsAre("192.0.2.1:7", "192.0.2.9:2638", "192.0.2.9:1", "127.0.0.1:8", "(2001:db8::1):2638",
                            "(2001:db8::1):1", "(::1):2638", "(::1):1"));
    EXPECT_THAT(destinations("DoBroadcast=NO;Host=qvtest"), ElementsAre("192.0.2.1:2638", "127.0.0.1:2638"));
    EXPECT_THAT(destinations("DoBroadcast=NONE;Host=qvtest"), IsEmpty());

    start("MyIP=none");
    EXPECT_THAT(destinations("Broadcast=10.0.0.255"),
                ElementsAre("255.255.255.255:2638", "10.0.0.255:2638", "(ff02::1):2638"));
    EXPECT_THAT(destinations("ipv6=only"), ElementsAre("(ff02::1):2638"));
    start("MyIP=172.16.0.1,none");
    EXPECT_THAT(destinations(""), ElementsAre("172.16.255.255:2638"));
}

TEST_F(SearchDefaultPort, RepeatsQuietlyUntilTheTimeIsUp) {
    start("MyIP=192.0.2.1");
    winsock_table.select = [](auto...) { return 0; };
    EXPECT_EQ(connect("Timeout=3"), transport_result::not_found);
    EXPECT_EQ(host.count(msg::tcp_broadcast_destination, "192.0.2.255:2638"), 1);
    EXPECT_EQ(host.count(msg::discovery_request_repeated), 2);
    EXPECT_TRUE(host.logged(msg::tcp_search_unanswered));
}

TEST_F(SearchDefaultPort, EndsOnSocketFailuresButNotOnRefusals) {
    static std::vector<int> errors{WSAENETDOWN, WSAECONNRESET};
    winsock_table.select = [](auto...) { return 1; };
    winsock_table.recvfrom = [](auto...) {
        const int error = errors.back();
        errors.pop_back();
        return test::fail_with(error);
    };
    EXPECT_EQ(connect(""), transport_result::failed);
    EXPECT_TRUE(host.logged(msg::socket_call_failed, "recv()", WSAENETDOWN));
    EXPECT_TRUE(host.logged(msg::tcp_reply_wait_failed));

    winsock_table.sendto = [](auto...) { return test::fail_with(WSAENETUNREACH); };
    EXPECT_EQ(connect(""), transport_result::failed);
    EXPECT_TRUE(host.logged(msg::broadcast_failed));
}

struct EnumerationDefaultPort : test::StartedPort {
    // "name port address databases..."
    std::vector<std::string> enumerate(const std::string& link_params, Flags<find_servers_flag> flags, bool completes) {
        const TcpOptions options = tcp_parse_link_params("LDAP=NO;Timeout=0;" + link_params, host.port_log()).value();
        c_srv_list servers;
        EXPECT_EQ(tcp_pconn_enum_servers({*port, options, host.port_log()}, servers, flags), completes);

        std::vector<std::string> lines;
        for (const c_srv_entry& entry : servers.entries()) {
            lines.push_back(entry.name.value() + ' ' + std::to_string(entry.port) + ' ' + entry.address_text.value());
            for (const std::string& database : entry.databases) lines.back() += ' ' + database;
        }
        return lines;
    }
};

TEST_F(EnumerationDefaultPort, ListsEveryAnswerOnceWithItsAddressText) {
    start("MyIP=192.0.2.1");
    const Responder responder{{
        oversized,
        c_strm_bcast_pkt::tds_request("asker").write(),
        listing_reply({.name = "one", .database = "a,b"}),
        listing_reply({.name = "one", .database = "c"}),
        listing_reply({.name = "twin", .port = 7}),
        listing_reply({.name = "twin", .port = 8, .address = "localhost"}),
        listing_reply({.name = "lost", .port = 9, .address = "nowhere"}),
        c_strm_bcast_pkt{discovery_kind::tds_reply}.write(),
    }};
    EXPECT_THAT(
        enumerate(responder.port_option(), find_servers_flag::database_names, true),
        ElementsAre(" 2638 qvtest", "lost 9 qvtest", "one 2638 qvtest a,b c", "twin 7 192.0.2.1", "twin 8 127.0.0.1"));
    EXPECT_EQ(responder.last_request().size(), 63);

    const Flags numbers_and_ports{find_servers_flag::numeric_addresses, find_servers_flag::addresses_with_port};
    EXPECT_THAT(enumerate(responder.port_option(), numbers_and_ports, true), Contains("lost 9 192.0.2.1:9"));
    EXPECT_EQ(responder.last_request().size(), 61);
}

TEST_F(EnumerationDefaultPort, AServerOfThisMachineStaysUnderItsRealAddress) {
    const Responder responder{{listing_reply({.name = "srv", .port = 7})}};
    EXPECT_THAT(enumerate("ipv6=no" + responder.port_option(), find_servers_flag::numeric_addresses, true),
                ElementsAre("srv 7 192.0.2.1"));
    EXPECT_THAT(enumerate("Broadcast=127.255.255.255" + responder.port_option(), {}, true),
                ElementsAre("srv 7 localhost"));
}

TEST_F(EnumerationDefaultPort, RepeatsItsRequestForTheWholeTimeOut) {
    winsock_table.select = [](auto...) {
        tick_clock_advance(3000);
        return 0;
    };
    c_srv_list servers;
    EXPECT_TRUE(port->find_servers(servers, host.log_client(), 0));
    EXPECT_TRUE(host.logged(msg::discovery_time_limit, 5));
    EXPECT_EQ(host.count(msg::discovery_request_repeated), 1);
}

TEST_F(EnumerationDefaultPort, EndsEarlyWithWhatItHas) {
    start("MyIP=192.0.2.1");
    const Responder responder{{listing_reply({.name = "first", .port = 7}), listing_reply({.name = "second"})}};
    EXPECT_THAT(enumerate("DoBroadcast=NO" + responder.port_option(), {}, false), IsEmpty());

    winsock_table.recvfrom = [](auto... arguments) {
        static int calls = 0;
        return ++calls == 1 ? recvfrom(arguments...) : test::fail_with(WSAENETDOWN);
    };
    EXPECT_THAT(enumerate(responder.port_option(), {}, false), ElementsAre("first 7 qvtest"));
    EXPECT_TRUE(host.logged(msg::socket_call_failed, "recvfrom()", WSAENETDOWN));

    winsock_table.sendto = [](auto...) { return test::fail_with(WSAENETUNREACH); };
    EXPECT_THAT(enumerate("", {}, false), IsEmpty());
}

}  // namespace
}  // namespace qv
