// The Kerberos token exchange, with a GSS-API library that writes its calls down, against a scripted server.
#include <windows.h>

#include <gmock/gmock.h>

#include <string>

#include "support/client.h"
#include "support/environment.h"
#include "support/scripted_peer.h"

namespace qv::test {
namespace {

using testing::HasSubstr;
using testing::Not;

const ByteString principal_reply = hex("04 6B 70 40 52 01 00 01 42 01 00");  // "p@R"
const ByteString no_principal_reply = hex("01 6B 01 00 01 42 01 00");        // ""
// Follows a token of the server in the exchanges that get that far, and is sent alone by the
// server that does not prove itself.
const ByteString login_granted = hex("05 85 07 00 00 00 01 42 01 00");

class KerberosExchange : public testing::Test {
protected:
    KerberosExchange() { use_standin("gss_stub"); }

    // Plays the server's part up to the principal. It is static, so that it can also serve as a
    // whole script where the client should give up before its login request.
    static void answer_principal(Conversation& server) {
        server.accept_terms([](Terms& terms) { terms.protocol_minor = 10; });
        const Incoming request = server.receive();
        EXPECT_EQ(ByteString(request.bytes.begin(), request.bytes.begin() + 4), hex("03 06 00 00"));
        server.answer(Items{principal_reply});
    }

    // After db_fini the library no longer holds it.
    static std::string calls() {
        // Loading the library again only adds a reference if it is still in the process, so the
        // notes are those of the exchange. A fresh load would start with none.
        HMODULE stub = LoadLibraryA("stub.dll");
        const auto notes =
            reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(stub, "FakeGssCalls")));
        // The notes belong to the library, so they are copied before it is freed.
        std::string text = notes();
        FreeLibrary(stub);
        return text;
    }

    // The tests of unusable libraries pass another name here; it goes into the KRB parameter
    // unchanged.
    std::string connection_string(const std::string& library = "stub.dll") const {
        return peer.connection_string() + ";KRB=" + library + ";LOG=login.log";
    }

    ScriptedPeer peer;
    Client client;
};

TEST_F(KerberosExchange, SendsTheTokensForTheServersPrincipal) {
    std::string login;
    peer.serve([&](Conversation& server) {
        answer_principal(server);
        const std::vector<Item> items = server.expect_request(request::login);
        // A failed assertion here leaves only the server's script, not the test.
        ASSERT_EQ(items.size(), 3U);
        login = items[0].data;
        EXPECT_EQ(items[1], (Item{tag::connection_number, packed(uint32_t{0})}));
        EXPECT_EQ(items[2], (Item{request::security_token, "T1"}));
        // The server's token comes ahead of the grant in the same answer. The client feeds it to
        // its second step, which is noted below with S1 as its input.
        server.answer(Items{}.item(request::security_token, "S1").append(Items{login_granted}));
    });
    // A reference of the test's own keeps the library, and with it the notes, in the process after
    // the client has disconnected.
    HMODULE stub = LoadLibraryA("stub.dll");
    ASSERT_EQ(client.connect(connection_string()), 0) << client.message();
    EXPECT_THAT(login, HasSubstr("KERBEROS=YES"));
    const std::string notes = calls();
    EXPECT_THAT(notes, HasSubstr("gss_import_name(4,p@R,user name)"));
    EXPECT_THAT(notes, HasSubstr("gss_init_sec_context(6,)\ngss_init_sec_context(6,S1)"));
    EXPECT_THAT(read_file("login.log"), HasSubstr("Using Kerberos through GSS-API, from stub.dll"));
    db_string_disconnect(client, nullptr);
    // The notes are read again after the disconnect, and the context must have gone before the
    // name.
    EXPECT_THAT(calls(), HasSubstr("gss_delete_sec_context\ngss_release_name"));
    FreeLibrary(stub);
}

TEST_F(KerberosExchange, AServerThatNamesNoPrincipalIsSentNoToken) {
    peer.serve([](Conversation& server) {
        server.accept_terms([](Terms& terms) { terms.protocol_minor = 10; });
        server.expect_request(request::server_string);
        server.answer(Items{no_principal_reply});
        // The client has to close the connection here; a login request would be the wrong thing to
        // receive.
        server.receive(Incoming::closed);
    });
    // Without this reference the library might be gone by the time calls() loads it, and empty
    // notes would prove nothing.
    HMODULE stub = LoadLibraryA("stub.dll");
    EXPECT_EQ(client.connect(connection_string()), -1069);
    EXPECT_EQ(calls(), "");
    // The library was loaded and announced, but no call failed, because none was made.
    const std::string log = read_file("login.log");
    EXPECT_THAT(log, HasSubstr("Using Kerberos through GSS-API, from stub.dll"));
    EXPECT_THAT(log, Not(HasSubstr("The Kerberos call")));
    FreeLibrary(stub);
}

TEST_F(KerberosExchange, AServerThatDoesNotProveItselfIsNotBelieved) {
    peer.serve([](Conversation& server) {
        answer_principal(server);
        server.expect_request(request::login);
        // The grant comes without a token, so the client has nothing to check the server by and
        // must fail although the server accepted it.
        server.answer(Items{login_granted});
    });
    EXPECT_EQ(client.connect(connection_string()), -1069);
}

TEST_F(KerberosExchange, AForgedAnswerOfTheServerIsRefused) {
    peer.serve([](Conversation& server) {
        answer_principal(server);
        server.expect_request(request::login);
        // The token "XX" is not the one the stub expects, so the second step fails. The number in
        // brackets in the log tells which step it was.
        server.answer(Items{}.item(request::security_token, "XX").append(Items{login_granted}));
    });
    EXPECT_EQ(client.connect(connection_string()), -1069);
    EXPECT_THAT(read_file("login.log"), HasSubstr("The Kerberos call gss_init_sec_context (2) failed"));
}

// A first step that is already complete leaves no room for the server's answer. The client treats
// it as a failure, and the log shows status 0 because the call itself reported no error.
TEST_F(KerberosExchange, AFirstStepThatCompletesAtOnceFailsBeforeTheLogin) {
    set_environment("QV_FAKE_GSS", "complete-at-once");
    peer.serve(answer_principal);
    EXPECT_EQ(client.connect(connection_string()), -1069);
    EXPECT_THAT(read_file("login.log"),
                HasSubstr("The Kerberos call gss_init_sec_context (1) failed: status 0 of type 1"));
}

TEST_F(KerberosExchange, NeedsAServerOfProtocol210AndACompleteLibrary) {
    // A minor version of 9 is one too low: the same client goes on with 10 in the other tests.
    peer.serve([](Conversation& server) { server.accept_terms([](Terms& terms) { terms.protocol_minor = 9; }); });
    EXPECT_EQ(client.connect(connection_string()), -1070);

    // Each connection needs a script of its own. This one still expects the request for the
    // principal, although the library named by the client cannot be used.
    peer.serve(answer_principal);
    EXPECT_EQ(client.connect(connection_string("nameless.dll")), -1070);
    EXPECT_THAT(read_file("login.log"), HasSubstr("The Kerberos library nameless.dll lacks an entry point"));

    peer.serve(answer_principal);
    EXPECT_EQ(client.connect(connection_string("missing.dll")), -1070);
    EXPECT_THAT(read_file("login.log"), HasSubstr("Cannot load the Kerberos library missing.dll"));
}

}  // namespace
}  // namespace qv::test
