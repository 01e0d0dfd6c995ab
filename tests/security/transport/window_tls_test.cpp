// TLS on the TCP/IP connection that window messages drive, which a socket library older than version 2.0 brings, with
// the provider that encrypts nothing and writes its calls down. The library's own start loads the newer socket library
// first, so this runs below it: a streams client of its own over the real TCP/IP port, to a scripted server.
#include <windows.h>
#include <winsock2.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "streams/packet.h"
#include "streams/streams.h"
#include "streams/transport/net/network.h"
#include "streams/transport/ports.h"
#include "streams/transport/tcp/port.h"
#include "support/environment.h"
#include "support/scripted_peer.h"
#include "support/test_server.h"
#include "utils/etc/locale_cache.h"
#include "utils/language_message_source.h"
#include "utils/os/thread.h"

namespace qv::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// Wakes a waiting request when anything arrives.
class EventNotifier final : public c_strm_notifier {
public:
    EventNotifier() : event_{CreateEventA(nullptr, FALSE, FALSE, nullptr)} {}
    EventNotifier(const EventNotifier&) = delete;
    EventNotifier& operator=(const EventNotifier&) = delete;
    ~EventNotifier() override { CloseHandle(event_); }

    bool wait(uint32_t seconds) override {
        const DWORD milliseconds = seconds != no_deadline ? seconds * 1000 : 10000;
        return WaitForSingleObjectEx(event_, milliseconds, TRUE) == WAIT_OBJECT_0;
    }
    void signal() override { SetEvent(event_); }
    void conn_notifier(stream_indicator /*indicator*/) override { SetEvent(event_); }
    void set_connection(c_strm_sconn& /*connection*/) override {}
    bool can_wait() const override { return true; }

private:
    HANDLE event_;
};

class Controller final : public c_strm_controller {
public:
    void wake() override {}
    void log(const DebugLogClient* /*log*/, std::string_view /*text*/) override {}
    std::unique_ptr<c_strm_notifier> create_notifier(DebugLogClient* /*log*/, std::string& /*error*/) override {
        return std::make_unique<EventNotifier>();
    }
};

// Waits a little for what the other threads do.
template <class Condition>
bool eventually(Condition condition) {
    for (int tries = 0; tries < 1000; ++tries) {
        if (condition()) return true;
        Sleep(10);
    }
    return false;
}

std::string provider_calls(HMODULE provider) {
    return reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(provider, "FakeTlsCalls")))();
}

// Every item that has arrived once `count` have, as text.
std::string received_items(c_strm_sconn& connection, size_t count) {
    std::string items;
    size_t received = 0;
    EXPECT_TRUE(eventually([&] {
        for (StreamItem item; connection.receive(item) == stream_result::ok; ++received) {
            items.append(reinterpret_cast<const char*>(item.data.data()), item.data.size());
        }
        return received >= count;
    }));
    return items;
}

// `providers` is the stand-in folder of the TLS providers.
// Each text is an item's tag and data.
bool put_items(c_strm_sconn& connection, std::initializer_list<std::string_view> items) {
    for (const std::string_view item : items) {
        uint8_t* data = nullptr;
        if (connection.reserve_item(static_cast<uint8_t>(item.size()), data) != stream_result::ok) return false;
        std::ranges::copy(item, data);
    }
    return connection.end_message() == stream_result::ok;
}

class WindowConnection : public testing::Test {
protected:
    explicit WindowConnection(const char* providers = "tls_recorder") {
        use_standin(providers);
        provider_ = LoadLibraryA("qvrsa10.dll");
        EXPECT_EQ(msg_source_load_language(messages_), msg_load_result::loaded);
        thread_registry_init();
        EXPECT_TRUE(net_startup(build_path("standins\\sockets_v1\\sockets_v1.dll").c_str()));
    }
    ~WindowConnection() override {
        StrmDestroyClient(std::move(client_));
        net_shutdown();
        thread_registry_fini();
        FreeLibrary(provider_);
    }

    c_strm_sconn& connect(uint16_t server_port) {
        client_ = StrmCreateClient({.controller = network_,
                                    .ports = transport_port_factories(),
                                    .messages = &messages_,
                                    .cache_file = ".\\x.ini"});
        const std::string params = "Host=127.0.0.1;Port=" + std::to_string(server_port) + ";Verify=no;DoBroadcast=NONE";
        EXPECT_TRUE(strm_ensure_link(*client_, link_protocol::tcpip, params, nullptr).ok);
        c_strm_link_mgr& manager = client_->link_manager();
        c_strm_pconn& port = **std::ranges::find(manager.ports(), link_protocol::tcpip, &c_strm_pconn::protocol_id);
        ConnectAttempt attempt{.server_name = "peer", .link_params = params};
        EXPECT_EQ(port.connect(attempt), transport_result::ok);
        c_strm_sconn* connection = manager.new_sconn(port, std::move(attempt));
        EXPECT_TRUE(connection != nullptr && connection->start());
        return *connection;
    }

    HMODULE provider_;

private:
    LocaleCache locale_;
    LanguageMessageSource messages_{locale_};
    Controller network_;
    std::unique_ptr<c_strm_client> client_;
};

TEST_F(WindowConnection, CarriesMessagesBothWaysThroughTheProvider) {
    ScriptedPeer peer;
    peer.serve([](Conversation& server) {
        server.accept_terms([](Terms& terms) { terms.encryption = Terms::rsa_tls; });
        server.expect(Items{}.item(0x41, "question"));
        server.answer(Items{}.item(0x42, "answer").item(0x43, std::string(3000, 'a')));
    });
    c_strm_sconn& connection = connect(peer.port());
    ASSERT_FALSE(tcp_pconn::uses_overlapped_connections());

    AppConnect reply;
    ASSERT_EQ(StrmSendAppConnect(connection, {.encryption = encryption_type::rsa_tls}, reply), app_connect_result::ok);
    ASSERT_TRUE(StrmSetEncryption(connection, {.type = encryption_type::rsa_tls}));
    ASSERT_TRUE(StrmStartTls(connection));

    ASSERT_TRUE(put_items(connection, {"\x41question"}));
    EXPECT_THAT(received_items(connection, 2), HasSubstr("answer"));

    const std::string calls = provider_calls(provider_);
    EXPECT_THAT(calls, HasSubstr("TlsConnectionDoHandshake\nTlsConnectionWrite"));
    EXPECT_THAT(calls, HasSubstr("TlsConnectionReceiveBytes"));
    peer.finish();
}

// A data packet for the transport, outside any stream connection.
PacketBuffer transport_packet(c_strm_conn& transport, std::string_view body) {
    PacketBuffer packet = transport.pool().get_buffer(buffer_storage::heap);
    packet->reset();
    uint8_t* start = strm_pkt_begin(packet->header(), packet_type::data, PacketFlags{packet_flag::end_of_message});
    packet->finish_packet(std::ranges::copy(body, start).out);
    return packet;
}

// Ends the peer's sending, so that the client hears the end of the link after whatever was sent before.
void stop_sending(Conversation& server) {
    shutdown(static_cast<SOCKET>(static_cast<SocketLink&>(server.channel().link()).socket()), SD_SEND);
}

// Stands in for the stream connection as the transport's owner, to see whether anything reaches an owner at all.
class CountingOwner final : public TransportOwner {
public:
    bool on_packet(PacketBuffer /*packet*/) override {
        ++packets;
        return true;
    }
    void accept_error(uint32_t /*code*/) override { link_ended = true; }
    void put_complete(PacketBuffer /*buffer*/) override {}
    void close(close_mode /*mode*/) override {}
    Ref<DebugLogClient> log() const override { return nullptr; }

    std::atomic<int> packets = 0;
    std::atomic<bool> link_ended = false;
};

// Once the provider's connection has gone, which may be on the receiving thread.
bool tls_connection_destroyed(HMODULE provider) {
    return eventually([&] { return provider_calls(provider).find("DestroyTlsConnection") != std::string::npos; });
}

// The peer's script ends by waiting for the link to end, so that a byte that the client sent would fail it. The bytes
// that it sends last come before the end of the link, which the owner hears.
TEST_F(WindowConnection, AfterAFailedHandshakeSendsNothingAndDropsWhatArrives) {
    set_environment("QV_FAKE_TLS", "fail-handshake");
    std::promise<void> puts_tried;
    ScriptedPeer peer;
    peer.serve([&](Conversation& server) {
        server.accept_terms([](Terms& terms) { terms.encryption = Terms::rsa_tls; });
        puts_tried.get_future().wait_for(std::chrono::seconds{10});
        server.answer(Items{}.item(0x42, "late"));
        stop_sending(server);
        server.receive(Incoming::closed);
    });
    c_strm_sconn& connection = connect(peer.port());
    ASSERT_FALSE(tcp_pconn::uses_overlapped_connections());
    AppConnect reply;
    ASSERT_EQ(StrmSendAppConnect(connection, {.encryption = encryption_type::rsa_tls}, reply), app_connect_result::ok);
    ASSERT_TRUE(StrmSetEncryption(connection, {.type = encryption_type::rsa_tls}));
    ASSERT_FALSE(StrmStartTls(connection));
    ASSERT_TRUE(tls_connection_destroyed(provider_)) << provider_calls(provider_);

    c_strm_conn& transport = connection.transport();
    PacketBuffer packet = transport_packet(transport, "\x41question");
    EXPECT_EQ(transport.put(packet), transport_result::failed);
    EXPECT_EQ(transport.put_blocking(packet.get()), transport_result::failed);
    CountingOwner owner;
    transport.set_owner(&owner);
    puts_tried.set_value();

    EXPECT_TRUE(eventually([&] { return owner.link_ended.load(); }));
    EXPECT_EQ(owner.packets, 0);
    EXPECT_THAT(provider_calls(provider_), Not(HasSubstr("TlsConnectionReceiveBytes")));
    transport.set_owner(&connection);
    connection.close(close_mode::abort);
    peer.finish();
}

// What arrives in the clear before the handshake may have been put there by anyone on the path, and would pass for the
// server's first reply. It comes once the terms have been taken, and the test takes it before it starts TLS.
TEST_F(WindowConnection, RefusesTheHandshakeAfterADataPacketInTheClear) {
    std::promise<void> terms_taken;
    ScriptedPeer peer;
    peer.serve([&](Conversation& server) {
        server.accept_terms([](Terms& terms) { terms.encryption = Terms::rsa_tls; });
        terms_taken.get_future().wait_for(std::chrono::seconds{10});
        server.answer(Items{}.item(0x42, "forged"));
    });
    c_strm_sconn& connection = connect(peer.port());
    ASSERT_FALSE(tcp_pconn::uses_overlapped_connections());
    AppConnect reply;
    const app_connect_result terms = StrmSendAppConnect(connection, {.encryption = encryption_type::rsa_tls}, reply);
    terms_taken.set_value();
    ASSERT_EQ(terms, app_connect_result::ok);
    ASSERT_THAT(received_items(connection, 1), HasSubstr("forged"));

    ASSERT_TRUE(StrmSetEncryption(connection, {.type = encryption_type::rsa_tls}));
    EXPECT_FALSE(StrmStartTls(connection));
    EXPECT_TRUE(tls_connection_destroyed(provider_)) << provider_calls(provider_);
    const std::string calls = provider_calls(provider_);
    EXPECT_THAT(calls, HasSubstr("TlsConnectionDoHandshake"));
    EXPECT_THAT(calls, Not(HasSubstr("TlsConnectionWrite")));
    peer.finish();
}

class OpenSslOverWindowMessages : public WindowConnection {
protected:
    OpenSslOverWindowMessages() : WindowConnection{"tls"} {}
};

TEST_F(OpenSslOverWindowMessages, LogsInToTheCertifiedServer) {
    const TestServer server{"-rsa \"" + build_path("peers\\rsa.pem") + "\" -record raw.bin"};
    c_strm_sconn& connection = connect(server.port());
    ASSERT_FALSE(tcp_pconn::uses_overlapped_connections());

    AppConnect reply;
    ASSERT_EQ(StrmSendAppConnect(connection, {.encryption = encryption_type::rsa_tls}, reply), app_connect_result::ok);
    const std::string demands = "trusted_certificates=" + build_path("peers\\ca.pem") + ";certificate_name=qvtest";
    ASSERT_TRUE(StrmSetEncryption(connection, {.type = encryption_type::rsa_tls, .options = demands}));
    ASSERT_TRUE(StrmStartTls(connection));

    const std::string login = std::string{"\x10"} + "UID=dba;PWD=test-password";
    ASSERT_TRUE(put_items(connection, {login, std::string_view{"\x85\0\0\0\0", 5}}));
    const std::string verdict = received_items(connection, 1);
    ASSERT_FALSE(verdict.empty());
    EXPECT_EQ(verdict.front(), '\x85');
    EXPECT_EQ(read_file("raw.bin").find("test-password"), std::string::npos);
}

}  // namespace
}  // namespace qv::test
