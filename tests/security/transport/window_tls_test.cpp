// TLS on the TCP/IP connection that window messages drive, which a socket library older than version 2.0 brings, with
// the provider that encrypts nothing and writes its calls down. The library's own start loads the newer socket library
// first, so this runs below it: a streams client of its own over the real TCP/IP port, to a scripted server.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
