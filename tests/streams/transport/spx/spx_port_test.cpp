// The SPX port and its connections, over a socket library that carries SPX on the loopback network.
#include <gmock/gmock.h>

#include <memory>
#include <thread>

#include "streams/packet.h"
#include "streams/transport/discovery/discovery_packet.h"
#include "streams/transport/discovery/server_list.h"
#include "streams/transport/net/socket_window.h"
#include "streams/transport/port_host.h"
#include "streams/transport/spx/port.h"
#include "support/environment.h"
#include "support/wire/discovery.h"
#include "support/wire/sockets.h"
#include "utils/checked.h"
#include "utils/os/thread.h"

namespace qv {
namespace {

using test::ByteString;
using test::hex;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::SizeIs;
using testing::StartsWith;

std::string fake_library() {
    return test::build_path("standins\\spx\\spx_sockets.dll");
}

std::string version_1_library() {
    return test::build_path("standins\\sockets_v1\\sockets_v1.dll");
}

// The node/network text of a UDP port of 127.0.0.1, as the fake library tells it.
std::string node_of(uint16_t port) {
    // The first four node numbers are the IP address and the last two are the port, high byte
    // first and in decimal. Port 8080 is 0x1F90, so it gives 127:0:0:1:31:144/0:0:0:1.
    return "127:0:0:1:" + std::to_string(port >> 8) + ":" + std::to_string(port & 0xFF) + "/0:0:0:1";
}

// Returns what follows "sendto " on each line of calls.txt, the record that the fixture names in
// QV_SPX_RECORD. The file is read from its beginning, so a count taken after a second connect
// includes the datagrams of the first.
std::vector<std::string> sent_datagrams() {
    std::vector<std::string> sent;
    const std::string calls = test::read_file("calls.txt");
    for (size_t start = 0; (start = calls.find("sendto ", start)) != std::string::npos; ++start) {
        // The 7 is the length of "sendto ". If the last line has no newline, find gives npos and
        // substr stops at the end of the text.
        sent.push_back(calls.substr(start + 7, calls.find('\n', start) - start - 7));
    }
    return sent;
}

// Keeps what a connection delivers so that a test can compare it later. Deliveries can come on
// another thread than the test's, so both lists are guarded by the lock and the count of puts is
// atomic.
class Owner final : public TransportOwner {
public:
    explicit Owner(DebugLogClient* log) : log_{log} {}

    bool on_packet(PacketBuffer packet) override {
        const std::lock_guard guard{lock_};
        // The bytes are copied because the buffer is given up when this method returns.
        packets_.emplace_back(packet->packet().begin(), packet->packet().end());
        return true;
    }
    void accept_error(uint32_t code) override {
        const std::lock_guard guard{lock_};
        errors_.push_back(code);
    }
    void put_complete(PacketBuffer /*buffer*/) override { ++completed_puts; }
    void close(close_mode) override {}
    Ref<DebugLogClient> log() const override { return log_; }

    // Each waits until there are so many.
    std::vector<ByteString> packets(size_t count) const { return awaited(packets_, count); }
    std::vector<uint32_t> errors(size_t count) const { return awaited(errors_, count); }

    std::atomic<int> completed_puts = 0;

private:
    template <class T>
    std::vector<T> awaited(const std::vector<T>& events, size_t count) const {
        std::vector<T> copy;
        // The copy is made under the lock on every poll, and the last one is returned. If the wait
        // runs out, the expectation fails but the caller still gets the events that did come.
        EXPECT_TRUE(test::eventually([&] {
            const std::lock_guard guard{lock_};
            copy = events;
            return copy.size() >= count;
        }));
        return copy;
    }

    Ref<DebugLogClient> log_;
    mutable std::mutex lock_;
    std::vector<ByteString> packets_;
    std::vector<uint32_t> errors_;
};

// Answers the first datagram on its port, as a server of the older form would.
class Answerer {
public:
    Answerer()
        : thread_{[this] {
              char datagram[650];
              sockaddr_storage from{};
              int size = sizeof from;
              auto* const sender = reinterpret_cast<sockaddr*>(&from);
              const int length = recvfrom(socket_.socket(), datagram, sizeof datagram, 0, sender, &size);
              // The reply is 14 characters without a terminating null. It goes to the address that
              // recvfrom filled in, so the asker needs no known port.
              if (length > 0) sendto(socket_.socket(), "_TW60SPXBRESP_", 14, 0, sender, size);
          }} {}
    ~Answerer() {
        // Closing the socket ends a recvfrom that nobody has sent to; without that the join could
        // wait for ever.
        socket_.close();
        thread_.join();
    }

    [[nodiscard]] std::string node() const { return node_of(socket_.port()); }

private:
    // Declared before the thread, since members are made in this order and the thread uses the
    // socket as soon as it runs.
    test::ServerSocket socket_{test::socket_kind::datagram};
    std::thread thread_;
};

// No socket or other handle may outlive the test.
class SpxPort : public testing::Test {
protected:
    SpxPort() {
        thread_registry_init();
        // The fake library writes its calls to this file, and takes its connections to the
        // listener's port whatever node a test names as the host.
        test::set_environment("QV_SPX_RECORD", "calls.txt");
        test::set_environment("QV_SPX_PEER_PORT", std::to_string(listener.port()));
    }
    ~SpxPort() override {
        // The connection has to go first. It was given pointers to the pool and the owner, which
        // as later members are destroyed before the attempt, and it must not outlive the port that
        // made it.
        attempt = {};
        if (port) port->stop();
        port.reset();
        thread_registry_fini();
        // The baseline was taken before the constructor's body ran, so the thread registry must be
        // closed again before the two counts can agree.
        EXPECT_EQ(qv_checked_state.live_handles, handles_);
    }

    [[nodiscard]] NewPort create(const std::string& link_params) {
        return spx_pconn_create(host.context(), link_params, host.log_client());
    }

    void start(const std::string& link_params = "DLL=" + fake_library()) {
        NewPort made = create(link_params);
        ASSERT_TRUE(made.port);
        // The factory returns the general port type. The cast relies on spx_pconn_create making an
        // spx_pconn, and the tests need that type for calls such as find_servers.
        port.reset(static_cast<spx_pconn*>(made.port.release()));
        ASSERT_EQ(port->start(link_params, host.log_client()), transport_result::ok);
    }

    transport_result connect(const std::string& link_params, std::string_view name = "srv",
                             const std::string& cached_address = "") {
        // The text is kept in a member so that it is still there after this call, while the test
        // looks at the attempt. SearchBindery=NO leaves the bindery out of the search.
        params_ = "DLL=" + fake_library() + ";SearchBindery=NO;" + link_params;
        // Assigning a new attempt also drops the connection of the one before. The log is cleared
        // next, so later checks see the messages of this connect alone.
        attempt = {.server_name = name, .link_params = params_, .log = host.log_client(), .address = cached_address};
        host.clear_log();
        return port->connect(attempt);
    }

    // A connection to the listener, whose end the test holds.
    void open() {
        start();
        Answerer answerer;
        // Two sockets take part: the answerer replies to the search datagram, and the connection
        // that follows arrives at the listener, where it is accepted below.
        ASSERT_EQ(connect("DoBroadcast=DIRECT;Host=" + answerer.node()), transport_result::ok);
        EXPECT_EQ(attempt.address, answerer.node());
        peer = std::make_unique<test::SocketLink>(listener.accept().value(), 30);
        // Pool and owner are set before a test calls receive(), because arriving packets need
        // buffers from the one and are handed to the other.
        attempt.connection->set_pool(pool);
        attempt.connection->set_owner(&owner);
    }

    PacketBuffer packet_of(const ByteString& bytes) {
        PacketBuffer packet = pool.get_buffer(buffer_storage::heap);
        std::ranges::copy(bytes, packet->header());
        packet->set_packet_length(bytes.size());
        return packet;
    }

    test::PortHost host;
    std::unique_ptr<spx_pconn> port;
    ConnectAttempt attempt;
    test::ServerSocket listener{test::socket_kind::stream};
    std::unique_ptr<test::SocketLink> peer;
    c_strm_buffer_pool pool{host.pools.default_pool(), 4};
    Owner owner{host.log_client()};

private:
    std::string params_;
    // The last member, so that the count already includes any handles taken by the members above
    // it.
    const int64_t handles_ = qv_checked_state.live_handles;
};

TEST_F(SpxPort, IsMadeOnlyWithValidLinkParametersAndEveryFunction) {
    EXPECT_TRUE(create("DLL=" + fake_library() + ";DoBroadcast=direct").port);

    NewPort refused = create("DoBroadcast=sometimes");
    EXPECT_FALSE(refused.port);
    EXPECT_EQ(refused.failure, port_failure::bad_link_params);
    EXPECT_TRUE(host.logged(msg::link_option_bad_value, "DoBroadcast"));

    // The version-1 library lacks the bindery.
    EXPECT_FALSE(create("DLL=" + version_1_library()).port);
    EXPECT_TRUE(host.logged(msg::spx_entry_point_missing));

    // The DLL option is a list. A library that cannot be loaded is logged and the next one is
    // tried, so the port is still made.
    EXPECT_TRUE(create("DLL=nothere.dll," + fake_library()).port);
    EXPECT_TRUE(host.logged(msg::spx_library_not_loaded, "nothere.dll"));
}

TEST_F(SpxPort, TakesEachFunctionFromTheFirstLibraryThatHasIt) {
    // The version-1 library's sockets are the system's, which have no SPX; the bindery is the fake's.
    const std::string first_system = "DLL=" + version_1_library() + "," + fake_library();
    const NewPort made = create(first_system);
    ASSERT_TRUE(made.port);
    // Creation succeeds because every function is found in one library or the other. That SPX is
    // not to be had shows only when the port starts.
    EXPECT_EQ(made.port->start(first_system, host.log_client()), transport_result::failed);
    EXPECT_TRUE(host.logged(msg::spx_unavailable));

    host.clear_log();
    start("DLL=" + fake_library() + "," + version_1_library());
    EXPECT_EQ(port->protocol_id(), link_protocol::spx);
    c_srv_list servers;
    EXPECT_FALSE(port->find_servers(servers, host.log_client(), 0));
    EXPECT_EQ(servers.first(), nullptr);
    EXPECT_EQ(port->start({}, host.log_client()), transport_result::failed) << "a second start";
}

TEST_F(SpxPort, CarriesWholePacketsBothWays) {
    open();
    attempt.connection->receive();

    std::vector<ByteString> sent;
    // From a bare four-byte header up to 534 bytes. Each packet is filled with the low byte of its
    // length, 44 for 300 and 22 for 534, so that mixed-up packets would compare unequal.
    for (size_t length : {4, 5, 300, 534}) {
        ByteString& bytes = sent.emplace_back(length, static_cast<uint8_t>(length));
        bytes[0] = to_underlying(packet_type::data);
        strm_pkt_set_length(bytes.data(), bytes.data() + length);
        PacketBuffer packet = packet_of(bytes);
        EXPECT_EQ(attempt.connection->put(packet), transport_result::ok);
        EXPECT_TRUE(packet) << "the buffer is back with the caller";
        EXPECT_EQ(peer->receive(), bytes);
    }
    // A put that returns ok has left the buffer with the caller, so no completion may follow it;
    // put_complete belongs to puts that return pending.
    EXPECT_EQ(owner.completed_puts, 0);

    // However the bytes arrive, each receive gives one packet.
    ByteString stream;
    // The four packets go out as one run of 4 + 5 + 300 + 534 = 843 bytes, which the connection
    // must cut apart by the length in each header.
    for (const ByteString& bytes : sent) stream.insert(stream.end(), bytes.begin(), bytes.end());
    peer->send(stream);
    EXPECT_TRUE(owner.packets(sent.size()) == sent);

    // The third and fourth bytes hold the length of the whole packet, high byte first: 0005 is the
    // four header bytes and AA.
    const ByteString opening = hex("19 20 0005 AA");
    const PacketBuffer blocking = packet_of(opening);
    EXPECT_EQ(attempt.connection->put_blocking(blocking.get()), transport_result::ok);
    EXPECT_EQ(peer->receive(), opening);
    peer->send(opening);
    EXPECT_EQ(owner.packets(sent.size() + 1).back(), opening);
}

// The socket library takes 100 bytes at a time, and refuses the send after a partial one.
class SpxPortInSteps : public SpxPort {
protected:
    // Set before any test of this fixture calls open(), which starts the port with the fake
    // library.
    SpxPortInSteps() { test::set_environment("QV_SPX_SEND_STEP", "100"); }

    const ByteString bytes = [] {
        ByteString packet(300, 7);
        packet[0] = to_underlying(packet_type::data);
        strm_pkt_set_length(packet.data(), packet.data() + packet.size());
        return packet;
    }();
};

TEST_F(SpxPortInSteps, WriteEventsFinishAPacketThatTheSocketTookInPart) {
    test::set_environment("QV_SPX_WRITE_EVENTS", "1");
    open();
    PacketBuffer packet = packet_of(bytes);
    // The socket takes 100 of the 300 bytes and refuses the next send, so 200 are left over. The
    // put then keeps the buffer and answers pending.
    EXPECT_EQ(attempt.connection->put(packet), transport_result::pending);
    EXPECT_FALSE(packet) << "the connection keeps it until it is sent";
    EXPECT_EQ(peer->receive(), bytes);
    EXPECT_TRUE(test::eventually([this] { return owner.completed_puts == 1; }));
}

TEST_F(SpxPortInSteps, ACloseSendsThePendingRestBeforeTheShutdown) {
    open();
    PacketBuffer packet = packet_of(bytes);
    EXPECT_EQ(attempt.connection->put(packet), transport_result::pending);
    attempt.connection->close();
    EXPECT_EQ(peer->receive(), bytes);
    EXPECT_EQ(peer->receive(), std::nullopt);
    // Needs no wait: the peer has already seen the end of the link, and the rest of the packet
    // with its completion comes before that.
    EXPECT_EQ(owner.completed_puts, 1);
}

TEST_F(SpxPort, ThePeersCloseIsReported) {
    open();
    attempt.connection->receive();
    peer.reset();
    // Code 0 stands for an orderly end, and it is reported once.
    EXPECT_THAT(owner.errors(1), ElementsAre(0U));
}

TEST_F(SpxPort, ACloseEndsTheLinkAndIsReportedToTheOwner) {
    open();
    attempt.connection->receive();
    // Closing from this side gives the owner the same code 0 as a close by the peer, so an owner
    // handles both in one way.
    attempt.connection->close();
    EXPECT_THAT(owner.errors(1), ElementsAre(0U));
    EXPECT_EQ(peer->receive(), std::nullopt);
    EXPECT_EQ(host.count(msg::transport_connection_closed), 1);
    EXPECT_FALSE(attempt.connection->trace());
}

TEST_F(SpxPort, AnUnansweredSearchFindsNothingAndKeepsNoSocket) {
    start();
    // Nothing answers at the named host, and with DIRECT no broadcast follows, which leaves one
    // datagram in the record. The result is not_found, not failed, since the parameters were in
    // order.
    EXPECT_EQ(connect("Timeout=1;DoBroadcast=DIRECT;Host=" + node_of(1)), transport_result::not_found);
    EXPECT_TRUE(host.logged(msg::trying_host, node_of(1)));
    EXPECT_FALSE(attempt.connection);
    EXPECT_THAT(sent_datagrams(), SizeIs(1));

    // With broadcasts off altogether the host is asked over a connection, which nobody takes here.
    test::set_environment("QV_SPX_PEER_PORT", "1");
    EXPECT_EQ(connect("DoBroadcast=NONE;Host=" + node_of(1)), transport_result::not_found);
    // The record still holds the datagram of the first connect, so an unchanged count of one means
    // that the second sent none.
    EXPECT_THAT(sent_datagrams(), SizeIs(1));
}

TEST_F(SpxPort, WithoutBroadcastsTheHostIsAskedForItsNameOverTheConnection) {
    start();
    // The header gives the length 0x03E8, which is 1000, and the packet really is that long. So it
    // is the size that is refused here, not a length that disagrees with the bytes.
    ByteString too_long = hex("18 00 03E8");
    too_long.resize(1000);
    // The reply "SRV" is accepted for "srv", so letter case does not matter in this comparison.
    const std::pair<ByteString, transport_result> cases[] = {
        {test::listing_reply({.name = "SRV"}), transport_result::ok},
        {test::listing_reply({.name = "other"}), transport_result::not_found},
        {too_long, transport_result::not_found},
    };
    for (const auto& [answer, result] : cases) {
        std::thread server{[this, answer] {
            test::SocketLink link{listener.accept().value(), 30};
            EXPECT_EQ(link.receive(), c_strm_bcast_pkt::tds_request("srv").write());
            link.send(answer);
            // Waits for the client to let go, so that the link is not closed by this side while
            // the connect is still judging the answer.
            std::ignore = link.receive();
        }};
        EXPECT_EQ(connect("DoBroadcast=NONE;Host=1:2:3:4:5:6/0:0:0:1"), result) << test::to_hex(answer);
        EXPECT_EQ(attempt.connection != nullptr, result == transport_result::ok);
        // Drops the connection before the join; the server thread is waiting for its end.
        attempt = {};
        server.join();
    }
    // Each connect cleared the log, so this looks at the last case, the answer of 1000 bytes. It
    // must be turned down without a recv that fails for want of room.
    EXPECT_EQ(host.count(msg::spx_call_failed, "recv()", uint32_t{WSAEMSGSIZE}), 0U);
    EXPECT_THAT(sent_datagrams(), SizeIs(0));
}

TEST_F(SpxPort, ARememberedAddressIsProbedFirstWhenNothingFollowsIt) {
    start();
    {
        Answerer answerer;
        // Blanks and tabs behind the remembered address are ignored. With no Host given, this
        // address is the sole place that the search can ask.
        EXPECT_EQ(connect("DoBroadcast=DIRECT", "srv", answerer.node() + " \t"), transport_result::ok);
        EXPECT_TRUE(host.logged(msg::spx_server_answered, answerer.node()));
    }
    attempt = {};
    Answerer answerer;
    EXPECT_EQ(connect("DoBroadcast=DIRECT", "srv", answerer.node() + "x"), transport_result::not_found);
    // Still the one datagram of the first connect: the "x" behind the address keeps it from being
    // probed, though an answerer was waiting there.
    EXPECT_THAT(sent_datagrams(), SizeIs(1));
}

TEST_F(SpxPort, SearchesByTheFirst32CharactersOfTheName) {
    start();
    const std::string name(40, 'n');
    EXPECT_EQ(connect("Timeout=1", name), transport_result::not_found);
    // The datagram is a 14-character prefix, 32 characters of the name and a null, 47 bytes
    // together, so the recorded line begins with 47. The other eight characters of the name are
    // dropped.
    const std::string searched = "_TW60SPXBROAD_" + name.substr(0, 32);
    ByteString bytes{searched.begin(), searched.end()};
    bytes.push_back(0);
    std::string expected = test::to_hex(bytes);
    // The record writes its hex digits without the spaces that to_hex puts between bytes.
    std::erase(expected, ' ');
    EXPECT_THAT(sent_datagrams(),
                ElementsAre(std::to_string(bytes.size()) + " " + expected + " 060000000000FFFFFFFFFFFF8875"));
    EXPECT_TRUE(host.logged(msg::spx_broadcast_unanswered));
}

TEST_F(SpxPort, FaultyLinkParametersFailTheConnect) {
    start();
    // A bad value gives failed with a text in attempt.error, where a search that merely finds
    // nobody gives not_found.
    EXPECT_EQ(connect("Timeout=x"), transport_result::failed);
    EXPECT_EQ(attempt.error, strm_msg_text(msg::link_params_invalid, "SPX"));
    EXPECT_EQ(connect("DoBroadcast=often"), transport_result::failed);
    EXPECT_TRUE(host.logged(msg::link_option_bad_value, "DoBroadcast"));

    const std::string params = "DLL=" + fake_library();
    // Built by hand because the connect helper always fills in a server name.
    attempt = {.link_params = params, .log = host.log_client()};
    EXPECT_EQ(port->connect(attempt), transport_result::failed) << "without a server name";
}

// The thread has ended and let go of its handle by the time the start answers.
TEST(SpxWindowThread, WindowsThatCannotBeMadeEndTheStartCleanly) {
    thread_registry_init();
    {
        SocketWindow window{
            {.window_class = "qv_unregistered", .title = "SQL_SPX_PORT", .thread = "SPX Window Thread"}};
        // Counted after the window object is made, so that handles it holds from its construction
        // are not taken for leaks.
        const int64_t handles = qv_checked_state.live_handles;
        EXPECT_FALSE(window.start());
        EXPECT_EQ(qv_checked_state.live_handles, handles);
        // A stop after a failed start must return and leave the object fit for another try.
        window.stop();
        EXPECT_FALSE(window.start()) << "nor on a second try";
    }
    thread_registry_fini();
}

}  // namespace
}  // namespace qv
