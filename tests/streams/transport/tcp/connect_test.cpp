/*
 * Checks how the TCP port finds a server, proves its name and hands over a connection, and how the
 * port is created and stopped. Small servers on the loopback network answer the name request with
 * bytes chosen by the test, while the port walks hosts, ports and cached addresses. The outcome is
 * read from the attempt, the log and the ports of the connection. Failures are brought about by
 * replacing entries of winsock_table, by failing allocations or by replacing an import. Connect
 * tests begin with a started port; the creation tests at the end make their own.
 */
#include <list>
#include <thread>

#include "streams/transport/discovery/discovery_packet.h"
#include "streams/transport/ports.h"
#include "streams/transport/tcp/started_port.h"
#include "support/leaks.h"
#include "support/message_boxes.h"
#include "support/wire/discovery.h"
#include "support/wire/sockets.h"

namespace qv {
namespace {

using test::at;
using test::ByteString;
using test::hex;
using test::listing_reply;

// Answers the first packet of each connection with these bytes, one at a time, and then keeps it open or closes it.
class Server {
public:
    enum class afterwards { stays, closes };

    // The thread is the last member to be made, so the listener and the list of links exist before
    // it uses them. The default answer carries the name "srv".
    explicit Server(ByteString answer = listing_reply({.name = "srv"}), afterwards then = afterwards::stays)
        : thread_{[this, answer, then] {
              // Closing the listener in the destructor makes accept return nothing, which ends the
              // loop and lets the join finish.
              while (const std::optional<test::socket_handle> socket = listener_.accept()) {
                  ++connections;
                  // A link stays in the list until the server is destroyed, so a connection
                  // remains open after its answer unless the test asked for a close. A list also
                  // keeps the reference valid as links are added.
                  test::SocketLink& link = links_.emplace_back(*socket);
                  const std::optional<ByteString> request = link.receive();
                  if (!request) continue;
                  EXPECT_EQ(request, c_strm_bcast_pkt::tds_request().write());
                  // Sending single bytes makes the client put the reply together from many small
                  // reads. An empty answer sends nothing, and with a close after it the client
                  // just sees the link end.
                  for (const uint8_t byte : answer) link.send({byte});
                  if (then == afterwards::closes) link.close();
              }
          }} {}

    ~Server() {
        listener_.close();
        thread_.join();
    }

    [[nodiscard]] uint16_t port() const { return listener_.port(); }
    [[nodiscard]] std::string port_text() const { return std::to_string(port()); }

    std::atomic<int> connections = 0;

private:
    test::ServerSocket listener_{test::socket_kind::stream};
    std::list<test::SocketLink> links_;
    std::thread thread_;
};

// Nobody listens on port 9.
struct TcpConnect : test::StartedPort {
    // With broadcasts off, the result depends on the hosts and ports in the link parameters.
    transport_result connect_directly(const std::string& link_params) {
        return connect("DoBroadcast=NONE;" + link_params);
    }

    Server server;
};

TEST_F(TcpConnect, KeepsTheProbesConnectionOnEitherFamily) {
    // The IPv6 address stands in parentheses so that its colons are not mixed up with the one
    // before the port.
    for (const char* host_text : {"127.0.0.1", "(::1)"}) {
        ASSERT_EQ(connect_directly("TO=20;Host=" + at(host_text, server.port())), transport_result::ok);
        EXPECT_EQ(attempt.address, at(host_text, server.port()));
        EXPECT_EQ(attempt.connection->timeout(), 20);
        EXPECT_TRUE(host.logged(msg::tcp_connected_from, at(host_text, attempt.connection->local_port())));
        EXPECT_TRUE(host.logged(msg::directory_skipped));
    }
    // Two connects made two connections in all, so the one that asked for the name is the one
    // handed over; no second is opened after the probe.
    EXPECT_EQ(server.connections, 2);
}

TEST_F(TcpConnect, WalksHostsAndPortsUntilTheNameIsRight) {
    const Server other{listing_reply({.name = "Srv"})};
    // The unknown host is skipped and localhost:9 uses its own port. Then ::1 is tried with each
    // listed port: 9 refuses, the other server answers "Srv", and the last answers "srv". That
    // makes two refusals and one name not verified, and shows that letter case counts here.
    const std::string ports = "9," + other.port_text() + ',' + server.port_text();
    ASSERT_EQ(connect_directly("Host=nowhere,localhost:9,::1;Port=" + ports), transport_result::ok);
    EXPECT_EQ(attempt.address, at("(::1)", server.port()));
    EXPECT_TRUE(host.logged(msg::tcp_host_unknown, "nowhere"));
    EXPECT_EQ(host.count(msg::socket_call_failed, "connect()", WSAECONNREFUSED), 2);
    EXPECT_EQ(host.count(msg::tcp_server_name_not_verified), 1);
}

TEST_F(TcpConnect, RetriesALocalAddressThroughTheLoopback) {
    ASSERT_EQ(connect_directly("Host=qvtest;Port=9," + server.port_text()), transport_result::ok);
    EXPECT_EQ(attempt.address, at("127.0.0.1", server.port()));
    EXPECT_EQ(host.count(msg::trying_host, "localhost"), 1);
}

TEST_F(TcpConnect, JudgesTheProbesAnswer) {
    // A reply that gives no name at all is accepted, unlike one that gives another name.
    ByteString nameless = c_strm_bcast_pkt{discovery_kind::tds_reply}.write();
    // The length field counts the whole packet. 0007 is one less than the eight bytes sent, 0008
    // is right but nothing follows the fixed part, FFFF promises 65535 bytes where nine come
    // before the close, and 000A is right for a listing that breaks off.
    const std::pair<ByteString, transport_result> cases[] = {
        {nameless, transport_result::ok},
        {{}, transport_result::not_found},
        {hex("1B 00 0007 00000000"), transport_result::not_found},
        {hex("1B 00 0008 00000000"), transport_result::not_found},
        {hex("1B 00 FFFF 00000000 12"), transport_result::not_found},
        {hex("1B 00 000A 00000000 0100"), transport_result::not_found},
    };
    for (const auto& [answer, result] : cases) {
        const Server odd{answer, Server::afterwards::closes};
        EXPECT_EQ(connect_directly("Host=" + at("127.0.0.1", odd.port())), result) << test::to_hex(answer);
        // The server closes without sending a byte, so recv returns 0 and is logged with 0 in
        // place of an error code.
        if (answer.empty()) {
            EXPECT_TRUE(host.logged(msg::socket_call_failed, "recv()", 0));
        }
    }
}

TEST_F(TcpConnect, GivesUpOnASilentListenerUnlessToldNotToAsk) {
    // The system completes the connection although nobody accepts it. The probe therefore gets as
    // far as asking, and Timeout=1 ends its wait for an answer.
    const test::ServerSocket silent{test::socket_kind::stream};
    const std::string link_params = "Timeout=1;Host=" + at("127.0.0.1", silent.port());
    EXPECT_EQ(connect_directly(link_params), transport_result::not_found);
    EXPECT_TRUE(host.logged(msg::tcp_server_name_not_verified));
    // The same listener is now good enough, because no question is put to it.
    EXPECT_EQ(connect_directly(link_params + ";VerifyServerName=NO"), transport_result::ok);
    EXPECT_TRUE(host.logged(msg::tcp_server_name_not_asked));
}

TEST_F(TcpConnect, TriesTheCachedAddressFirstWhereTheOptionsAllow) {
    const Server cached;
    const std::string v4 = at("127.0.0.1", cached.port());
    const std::string v6 = at("(::1)", cached.port());
    const std::string hosts = "Host=127.0.0.1,::1;Port=" + server.port_text();
    // Both servers answer to "srv", so the port number tells whether the cached address or the
    // host list was used.
    for (const std::string& address : {v4, v6}) {
        ASSERT_EQ(connect(hosts, address), transport_result::ok);
        EXPECT_EQ(attempt.connection->peer_port(), cached.port());
        EXPECT_EQ(attempt.address, address);
    }

    // Each row passes over the cached address or fails on it, and the hosts are used instead. The
    // last row does try its address, but port 9 refuses. Rows without a message check the outcome
    // alone.
    const std::tuple<const char*, std::string, std::optional<msg>> passed_over[] = {
        {";ipv6=no", v6, msg::tcp_ipv6_address_skipped},
        {";ipv6=only", v4, msg::tcp_ipv4_address_skipped},
        {";DoBroadcast=NONE", v4, msg::tcp_cached_address_ignored},
        {";DoBroadcast=DIRECT", v4, std::nullopt},
        {";LocalOnly=yes", v4, std::nullopt},
        {"", "127.0.0.1:9", msg::tcp_trying_cached_address},
    };
    for (const auto& [option, address, message] : passed_over) {
        ASSERT_EQ(connect(hosts + option, address), transport_result::ok) << option;
        // Just the port is compared, since the options decide which of the two hosts is reached.
        EXPECT_THAT(attempt.address, testing::EndsWith(':' + server.port_text())) << option;
        EXPECT_TRUE(!message || host.logged(*message, address)) << option;
    }
}

TEST_F(TcpConnect, LocalOnlyRefusesAnAddressOfNoInterface) {
    const std::string link_params = "Host=" + at("127.0.0.2", server.port());
    EXPECT_EQ(connect_directly(link_params), transport_result::ok);
    EXPECT_EQ(connect_directly(link_params + ";LocalOnly=YES"), transport_result::not_found);
}

TEST_F(TcpConnect, TakesClientPortsInTurn) {
    const std::string link_params = "Host=" + at("127.0.0.1", server.port()) + ";ClientPort=";
    // The place in the list is remembered from one connect to the next: the same text gives 701
    // first and 702 after it.
    ASSERT_EQ(connect_directly(link_params + "701-704"), transport_result::ok);
    EXPECT_EQ(attempt.connection->local_port(), 701);
    ASSERT_EQ(connect_directly(link_params + "701-704"), transport_result::ok);
    EXPECT_EQ(attempt.connection->local_port(), 702);

    // The cursor is now beyond this shorter list, whose first port is taken.
    ASSERT_EQ(connect_directly(link_params + server.port_text() + ",705"), transport_result::ok);
    EXPECT_EQ(attempt.connection->local_port(), 705);

    // With bind refusing, the list runs out and the connect finds nothing. The failure is logged
    // once, not once for each of the two ports.
    winsock_table.bind = [](auto...) { return test::fail_with(WSAEADDRINUSE); };
    EXPECT_EQ(connect_directly(link_params + "706,707"), transport_result::not_found);
    EXPECT_EQ(host.count(msg::socket_call_failed, "bind()", WSAEADDRINUSE), 1);
}

TEST_F(TcpConnect, SetsBufferSizesAndGoesOnWithoutThem) {
    const std::string link_params = "RcvBufSz=32k;SndBufSz=48k;Host=" + at("127.0.0.1", server.port());
    // Static because the replacement must be a plain function pointer, and a lambda that captures
    // cannot become one.
    static std::vector<std::pair<int, int>> options;
    winsock_table.setsockopt = [](SOCKET, int, int option, const char* value, int) {
        options.emplace_back(option, le_get_u32(value));
        return test::fail_with(WSAENOBUFS);
    };
    ASSERT_EQ(connect_directly(link_params), transport_result::ok);
    // The k stands for 1024: 32k is 32768 and 48k is 49152. The replacement refuses every option
    // and sets none, so the sizes are also logged as differing, and the connection is made all the
    // same.
    EXPECT_THAT(options, testing::UnorderedElementsAre(std::pair{SO_RCVBUF, 32768}, std::pair{SO_SNDBUF, 49152},
                                                       std::pair{TCP_NODELAY, 1}));
    for (const msg message : {msg::tcp_receive_buffer_refused, msg::tcp_receive_buffer_differs,
                              msg::tcp_send_buffer_refused, msg::tcp_send_buffer_differs}) {
        EXPECT_TRUE(host.logged(message));
    }
}

TEST_F(TcpConnect, ExplainsFailuresThatEndTheSearch) {
    EXPECT_EQ(connect("Port=x"), transport_result::failed);
    EXPECT_EQ(attempt.error, strm_msg_text(msg::link_params_invalid, "TCPIP"));
    // Without a host, with no broadcast and no directory, there is nowhere to search. That counts
    // as a faulty request and not as a server that was not found.
    EXPECT_EQ(connect("DoBroadcast=DIRECT;LDAP=NO"), transport_result::failed);
    EXPECT_EQ(attempt.error, strm_msg_text(msg::tcp_host_required));

    attempt = {.log = host.log_client()};
    EXPECT_EQ(port->connect(attempt), transport_result::failed);
    EXPECT_TRUE(host.logged(msg::tcp_server_name_required));

    // The server can be reached and would answer, but without a notifier the connect fails, and
    // the notifier's own text reaches the caller.
    host.notifier_error = "no notifier";
    EXPECT_EQ(connect_directly("Host=" + at("127.0.0.1", server.port())), transport_result::failed);
    EXPECT_EQ(attempt.error, "no notifier");
}

TEST_F(TcpConnect, FailsCleanlyWithoutMemoryOrNotifications) {
    const std::string link_params = "Host=" + at("127.0.0.1", server.port());
    // Each round lets one more allocation pass before the failure: round 0 fails the first, round
    // 1 the second. The loop ends with the first round in which the connect succeeds without
    // reaching the failing one.
    for (int64_t passing = 0;; ++passing) {
        const test::FailingAllocation no_memory{qv_checked_state, passing};
        const transport_result result = connect_directly(link_params);
        EXPECT_EQ(result, no_memory.happened() ? transport_result::failed : transport_result::ok);
        if (!no_memory.happened()) break;
    }

    // The version-1 library leads to connections that are told of events by window messages, so a
    // refused WSAAsyncSelect must fail the connect.
    start("DLL=" + test::version_1_library());
    winsock_table.WSAAsyncSelect = [](auto...) { return test::fail_with(WSAENETDOWN); };
    EXPECT_EQ(connect_directly(link_params), transport_result::failed);
    EXPECT_TRUE(host.logged(msg::socket_call_failed, "WSAAsyncSelect()", WSAENETDOWN));
}

TEST_F(TcpConnect, ProbesOneServer) {
    // The probe answers yes or no without an attempt or a connection to keep. A wrong name and an
    // unknown host both give false.
    EXPECT_TRUE(port->probe_server("srv", "localhost", server.port()));
    EXPECT_FALSE(port->probe_server("other", "localhost", server.port()));
    EXPECT_FALSE(port->probe_server("srv", "nowhere", server.port()));
}

struct TcpPort : test::StartedPort {
    // Does nothing, so that no port is started before the test; creation is what these tests look
    // at.
    void SetUp() override {}

    NewPort create(std::string_view link_params) {
        // Held in a variable because find returns an iterator into it. The result is used
        // unchecked, so the TCP/IP factory has to be in the list.
        const PortFactories factories = transport_port_factories();
        return std::ranges::find(factories, link_protocol::tcpip, &PortFactory::protocol)
            ->create(host.context(), link_params, host.log_client());
    }
};

TEST_F(TcpPort, AFailedCreationLeavesTheNetworkAsItWas) {
    EXPECT_EQ(create("Port=x").failure, port_failure::bad_link_params);
    const NewPort no_library = create("DLL=missing.dll");
    EXPECT_FALSE(no_library.port);
    EXPECT_EQ(no_library.failure, port_failure::unspecified);

    // The port is a temporary that is gone at the end of this statement. That is why the function
    // table must be unloaded again two lines below.
    EXPECT_TRUE(create("").port);
    EXPECT_TRUE(host.logged(msg::socket_library_version, "2.2"));
    EXPECT_FALSE(winsock_table.loaded());
}

TEST_F(TcpPort, AnOldLibraryDecidesTheConnectionsForGood) {
    EXPECT_TRUE(create("DLL=" + test::version_1_library()).port);
    EXPECT_TRUE(host.logged(msg::socket_library_version, "1.1"));
    // The port made with the old library no longer exists, yet this later one still does without
    // overlapped connections: the first choice outlives the port.
    start();
    EXPECT_FALSE(tcp_pconn::uses_overlapped_connections());
    EXPECT_TRUE(host.logged(msg::tcp_local_address, "192.0.2.1"));
}

TEST_F(TcpPort, StopsAfterItsWindowsCouldNotBeMade) {
    const NewPort made = create("");
    const auto no_window = +[]() -> HWND { return nullptr; };
    // From here on no window can be made, so the start fails partway. The stop after it must still
    // return, and the port is destroyed at the end of the test.
    test::replace_import(nullptr, "CreateWindowExA", reinterpret_cast<void*>(no_window));
    EXPECT_EQ(made.port->start("", nullptr), transport_result::failed);
    made.port->stop();
}

}  // namespace
}  // namespace qv
