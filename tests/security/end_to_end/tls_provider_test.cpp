// What the library asks of a TLS provider, told by one that writes its calls down and encrypts nothing, to a scripted
// server.
#include <windows.h>

#include <gmock/gmock.h>

#include <string>
#include <thread>

#include "support/client.h"
#include "support/environment.h"
#include "support/scripted_peer.h"

namespace qv::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// The test holds the provider too, so that its notes outlive the library's last use of it.
class RecordedProvider {
public:
    RecordedProvider(const std::string& folder, const std::string& mode) {
        use_standin(folder);
        set_environment("QV_FAKE_TLS", mode);
        module_ = LoadLibraryA("qvrsa10.dll");
        EXPECT_NE(module_, nullptr);
    }
    RecordedProvider(const RecordedProvider&) = delete;
    RecordedProvider& operator=(const RecordedProvider&) = delete;
    ~RecordedProvider() { FreeLibrary(module_); }

    [[nodiscard]] std::string calls() const { return entry<const char* (*)()>("FakeTlsCalls")(); }
    void release() const { entry<void (*)()>("FakeTlsRelease")(); }

    // Waits for a call to be noted, which may come on another thread after the caller has returned.
    [[nodiscard]] bool noted(const std::string& call) const {
        constexpr int patience_ms = 10000;
        constexpr int step_ms = 10;
        for (int waited = 0; waited < patience_ms; waited += step_ms) {
            if (calls().find(call) != std::string::npos) return true;
            Sleep(step_ms);
        }
        return false;
    }

private:
    template <class Function>
    Function entry(const char* name) const {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

    HMODULE module_;
};

Conversation::AdjustTerms answer_encryption(uint16_t encryption) {
    return [encryption](Terms& terms) {
        terms.protocol_minor = 10;
        terms.encryption = encryption;
        terms.liveness_seconds = 45;
    };
}

// Empty when the parts appear in this order; otherwise the first that does not.
std::string missing_in_order(const std::string& text, std::initializer_list<const char*> parts) {
    size_t at = 0;
    for (const char* part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos) return part;
    }
    return "";
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(RecordedTls, IsCalledInItsOrderCarriesTheLoginAndIsSharedByTheConnections) {
    const RecordedProvider provider{"tls_recorder", ""};
    ScriptedPeer peer;
    for (int connection = 0; connection < 2; ++connection) {
        peer.serve([](Conversation& server) { server.accept_login(answer_encryption(Terms::rsa_tls)); });
    }
    const std::string encryption =
        ";ENC=tls(trusted_certificates=t;certificate_name=n;certificate_unit=u;certificate_company=c)";
    {
        Client client;
        ASSERT_EQ(client.connect(peer.connection_string() + encryption + ";CON=a"), 0) << client.message();
        ASSERT_EQ(client.connect(peer.connection_string() + encryption + ";CON=b"), 0) << client.message();
    }
    peer.finish();

    const std::string calls = provider.calls();
    EXPECT_EQ(missing_in_order(
                  calls, {"InitTlsDLL(0)", "CreateTlsSession(2,2)", "TlsSessionInit(context)", "CreateTlsConnection",
                          "TlsConnectionSetTrustedCertFile(t,c,u,n)", "TlsConnectionSetHandshakeTimeout(45)",
                          "TlsConnectionDoHandshake", "TlsConnectionWrite", "CreateTlsConnection",
                          "TlsConnectionDoHandshake", "TlsConnectionWrite", "FiniTlsDLL"}),
              "")
        << calls;
    EXPECT_EQ(occurrences(calls, "CreateTlsSession"), 1U) << calls;
    EXPECT_EQ(occurrences(calls, "FiniTlsDLL"), 1U) << calls;
    EXPECT_EQ(occurrences(calls, "DestroyTlsConnection"), 2U) << calls;
}

TEST(RecordedTls, AbsentCertificateOptionsReachTheProviderAsNone) {
    const RecordedProvider provider{"tls_recorder", ""};
    ScriptedPeer peer;
    peer.serve([](Conversation& server) { server.accept_login(answer_encryption(Terms::rsa_tls)); });
    Client client;
    ASSERT_EQ(client.connect(peer.connection_string() + ";ENC=rsa_tls"), 0) << client.message();
    EXPECT_THAT(provider.calls(), HasSubstr("TlsConnectionSetTrustedCertFile((none),(none),(none),(none))"));
}

struct Refusal {
    const char* name;
    const char* folder;
    const char* mode;
    const char* encryption;
    uint16_t answered;
    int32_t sqlcode;
};

class RefusedTls : public testing::TestWithParam<Refusal> {};

// The server must not hear the login, which the end of each script checks. Once the library has ended, every object
// that it had the provider make has been destroyed.
TEST_P(RefusedTls, EndsTheConnectBeforeTheLoginAndLeavesNothingBehind) {
    const Refusal& refusal = GetParam();
    const RecordedProvider provider{refusal.folder, refusal.mode};
    ScriptedPeer peer;
    peer.serve([&](Conversation& server) { server.accept_terms(answer_encryption(refusal.answered)); });
    {
        Client client;
        EXPECT_EQ(client.connect(peer.connection_string() + ";ENC=" + refusal.encryption), refusal.sqlcode);
    }
    const std::string calls = provider.calls();
    EXPECT_THAT(calls, Not(HasSubstr("TlsConnectionWrite")));
    for (const char* kind : {"TlsSession", "TlsConnection", "TlsError"}) {
        EXPECT_EQ(occurrences(calls, std::string{"Destroy"} + kind), occurrences(calls, std::string{"Create"} + kind))
            << calls;
    }
}

constexpr Refusal refusals[] = {
    {"ProviderLacksAnEntry", "tls_incomplete", "", "tls", Terms::rsa_tls, -829},
    {"ProviderRefusesToStart", "tls_recorder", "refuse-init", "tls", Terms::rsa_tls, -829},
    {"UnknownCertificateOption", "tls_recorder", "", "rsa_tls(certificate_nam=x)", Terms::rsa_tls, -829},
    {"HandshakeFails", "tls_recorder", "fail-handshake", "tls", Terms::rsa_tls, -829},
    {"Fips", "tls_recorder", "", "rsa_tls_fips", Terms::rsa_tls_fips, -829},
    {"ServerWantsNoEncryption", "tls_recorder", "", "tls", Terms::no_encryption, -832},
};

INSTANTIATE_TEST_SUITE_P(Because, RefusedTls, testing::ValuesIn(refusals),
                         [](const testing::TestParamInfo<Refusal>& refusal) { return refusal.param.name; });

// What the provider says, and what the options that it never sees were, is explained in the connection's log.
TEST(RecordedTls, FailuresAreExplainedInTheLog) {
    const RecordedProvider provider{"tls_recorder", "fail-handshake error-code"};
    ScriptedPeer peer;
    for (int connection = 0; connection < 2; ++connection) {
        peer.serve([](Conversation& server) { server.accept_terms(answer_encryption(Terms::rsa_tls)); });
    }
    peer.serve([](Conversation& server) { server.accept_terms(answer_encryption(Terms::rsa_tls_fips)); });
    Client client;
    EXPECT_EQ(client.connect(peer.connection_string() + ";ENC=tls;LOG=one.log"), -829);
    EXPECT_EQ(missing_in_order(read_file("one.log"),
                               {"Starting the TLS handshake", "TLS error 1234", "The TLS handshake failed"}),
              "");

    EXPECT_EQ(client.connect(peer.connection_string() + ";ENC=rsa_tls(certificate_nam=x);LOG=two.log"), -829);
    EXPECT_THAT(read_file("two.log"), HasSubstr("Unknown keyword \"certificate_nam\""));

    EXPECT_EQ(client.connect(peer.connection_string() + ";ENC=rsa_tls_fips;LOG=three.log"), -829);
    EXPECT_THAT(read_file("three.log"), HasSubstr("Cannot load or start the library for this encryption"));
}

// What came in the clear before the handshake may have been put there by anyone on the path, and would pass for the
// beginning of the server's first reply. The start of a packet travels in one write with the terms, so the client takes
// it before it starts TLS; the handshake ends only once it has taken the server's answer, and so after it.
TEST(RecordedTls, RefusesTheHandshakeAfterThePlainStartOfAPacket) {
    const RecordedProvider provider{"tls_recorder", "await-answer"};
    ScriptedPeer peer;
    peer.serve([](Conversation& server) {
        Terms terms = Terms::decode(server.receive(Incoming::app_connect).bytes).granted();
        answer_encryption(Terms::rsa_tls)(terms);
        ByteString reply = encode_packet(terms.encode());
        const ByteString start_of_a_packet = hex("18 01");
        reply.insert(reply.end(), start_of_a_packet.begin(), start_of_a_packet.end());
        server.send_raw(reply);
        EXPECT_EQ(server.channel().link().receive(), hex("16 00 00 04"));
        server.send_raw(hex("16 03 03 00 01 00"));
    });
    Client client;
    EXPECT_EQ(client.connect(peer.connection_string() + ";ENC=tls;LOG=plain.log"), -829);
    EXPECT_EQ(missing_in_order(read_file("plain.log"),
                               {"The TLS handshake succeeded", "Unencrypted data arrived before the TLS handshake"}),
              "");
    EXPECT_THAT(provider.calls(), Not(HasSubstr("TlsConnectionWrite")));
}

// A server before version 10 may lack the ECC that this client speaks, which the log suggests when the handshake fails.
TEST(RecordedTls, AFailedEccHandshakeWithAServerBeforeVersion10IsExplained) {
    const RecordedProvider provider{"tls_recorder", "fail-handshake"};
    constexpr uint8_t server_versions[] = {9, 10};
    ScriptedPeer peer;
    for (const uint8_t version : server_versions) {
        peer.serve([version](Conversation& server) {
            server.accept_terms([version](Terms& terms) {
                answer_encryption(Terms::ecc_tls)(terms);
                terms.version_major = version;
            });
        });
    }
    Client client;
    for (const uint8_t version : server_versions) {
        SCOPED_TRACE(version);
        const std::string log = "version" + std::to_string(version) + ".log";
        EXPECT_EQ(client.connect(peer.connection_string() + ";ENC=ecc_tls;LOG=" + log), -829);
        EXPECT_EQ(read_file(log).find("servers before version 10 may not support") != std::string::npos, version < 10)
            << read_file(log);
    }
}

// The receiving thread is still inside the provider when the handshake fails on the connecting thread, and lets go
// only once the failed connection has been closed.
TEST(RecordedTls, AFailedHandshakeFreesTheConnectionOnlyOnceTheReceiverHasLetGo) {
    const RecordedProvider provider{"tls_recorder", "fail-handshake hold-receive"};
    ScriptedPeer peer;
    peer.serve([](Conversation& server) {
        server.accept_terms(answer_encryption(Terms::rsa_tls));
        EXPECT_EQ(server.channel().link().receive(), hex("16 00 00 04"));
        server.send_raw(hex("16 03 03 00 01 00"));
    });
    const std::string log = "connect.log";
    const std::jthread receiver_lets_go{[&] {
        for (int waited = 0; read_file(log).find("The network connection is closed") == std::string::npos; ++waited) {
            if (waited == 1000) break;
            Sleep(10);
        }
        EXPECT_THAT(provider.calls(), Not(HasSubstr("DestroyTlsConnection")));
        provider.release();
    }};
    Client client;
    EXPECT_EQ(client.connect(peer.connection_string() + ";ENC=tls;LOG=" + log), -829);

    EXPECT_TRUE(provider.noted("DestroyTlsConnection")) << provider.calls();
    EXPECT_THAT(provider.calls(), Not(HasSubstr("DESTROYED IN USE")));
    EXPECT_THAT(provider.calls(), Not(HasSubstr("TlsConnectionWrite")));
}

}  // namespace
}  // namespace qv::test
