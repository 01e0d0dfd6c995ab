// The Kerberos login through the system's security interface, with a package that follows a script, against a
// scripted server.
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
const ByteString login_granted = hex("05 85 07 00 00 00 01 42 01 00");

// The library asks for "secur32.dll" by name, and is given the one beside the test program.
class KerberosThroughSspi : public testing::Test {
protected:
    // Keeps the package in the process for the whole test, so the notes can still be read after a
    // disconnect or a failed login.
    KerberosThroughSspi() : package_{LoadLibraryA("secur32.dll")} { EXPECT_NE(package_, nullptr); }
    ~KerberosThroughSspi() override { FreeLibrary(package_); }

    // Takes the client as far as the server's principal. The tests that expect a failure in the
    // first step use it as their whole script, so a login request is not part of what they play.
    static void answer_principal(Conversation& server) {
        server.accept_terms([](Terms& terms) { terms.protocol_minor = 10; });
        server.expect_request(request::server_string);
        server.answer(Items{principal_reply});
    }

    [[nodiscard]] std::string calls() const {
        const auto notes =
            reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(package_, "FakeSspiCalls")));
        // Turns the package's text into a string, so the result does not change with later calls.
        return notes();
    }

    // KRB=Sspi selects the system's interface here, where a library name would select the GSS-API
    // route.
    std::string connection_string() const { return peer.connection_string() + ";KRB=Sspi;LOG=login.log"; }

    ScriptedPeer peer;
    Client client;

private:
    HMODULE package_;
};

TEST_F(KerberosThroughSspi, AsksThePackageForTheServersPrincipal) {
    peer.serve([](Conversation& server) {
        answer_principal(server);
        // The login has three items. Only the last one, the package's first token, is looked at.
        const std::vector<Item> items = server.expect_request(request::login);
        ASSERT_EQ(items.size(), 3U);
        EXPECT_EQ(items[2], (Item{request::security_token, "K1"}));
        // The token S1 must reach the second step, which the notes below show as its last
        // argument. The grant travels in the same answer.
        server.answer(Items{}.item(request::security_token, "S1").append(Items{login_granted}));
    });
    ASSERT_EQ(client.connect(connection_string()), 0) << client.message();
    EXPECT_THAT(read_file("login.log"), HasSubstr("Using Kerberos through SSPI, from secur32.dll"));
    // The notes are read after the disconnect, because they must end with the release of the
    // context and of the credentials.
    db_string_disconnect(client, nullptr);
    // The text is unbroken, so the order is fixed: the buffer of the first step is given back
    // before the second step begins. Both steps name the principal p@R that the server sent.
    EXPECT_THAT(calls(), HasSubstr("AcquireCredentialsHandleA((none),Kerberos,2)\n"
                                   "InitializeSecurityContextA((none),p@R,0x106,0,)\n"
                                   "FreeContextBuffer\n"
                                   "InitializeSecurityContextA(context,p@R,0x106,0,S1)\n"
                                   "DeleteSecurityContext\nFreeCredentialsHandle"));
}

TEST_F(KerberosThroughSspi, AServerThatNamesNoPrincipalIsSentNoToken) {
    peer.serve([](Conversation& server) {
        server.accept_terms([](Terms& terms) { terms.protocol_minor = 10; });
        server.expect_request(request::server_string);
        server.answer(Items{no_principal_reply});
        // The client must hang up instead of sending a login.
        server.receive(Incoming::closed);
    });
    EXPECT_EQ(client.connect(connection_string()), -1069);
    // Not even the credentials are asked for when there is no principal to ask for.
    EXPECT_EQ(calls(), "");
    const std::string log = read_file("login.log");
    EXPECT_THAT(log, HasSubstr("Using Kerberos through SSPI, from secur32.dll"));
    EXPECT_THAT(log, Not(HasSubstr("The Kerberos call")));
}

// The server has proved nothing yet when the first step is already complete, so the client takes
// that as a failure and does not log in.
TEST_F(KerberosThroughSspi, AFirstStepThatCompletesAtOnceFails) {
    set_environment("QV_FAKE_SSPI", "complete-at-once");
    peer.serve(answer_principal);
    EXPECT_EQ(client.connect(connection_string()), -1069);
    EXPECT_THAT(read_file("login.log"), HasSubstr("The Kerberos call InitializeSecurityContext (1) failed"));
}

TEST_F(KerberosThroughSspi, AFailedStepIsExplainedByTheSystem) {
    set_environment("QV_FAKE_SSPI", "no-credentials");
    peer.serve(answer_principal);
    EXPECT_EQ(client.connect(connection_string()), -1069);
    // The failure appears under the name of the step, not of the call for credentials, and is
    // followed by an explanation.
    EXPECT_THAT(read_file("login.log"), HasSubstr("The Kerberos call InitializeSecurityContext (1) failed: "));
    // A line that ended right after the colon would mean that the explanation was empty.
    EXPECT_THAT(read_file("login.log"), Not(HasSubstr("failed: \n")));
}

TEST_F(KerberosThroughSspi, ATableWithoutTheEntriesThatALoginCallsIsRefused) {
    set_environment("QV_FAKE_SSPI", "incomplete");
    peer.serve(answer_principal);
    // The gap is found when the table is examined, so the code is the one for an unusable library,
    // -1070, and not -1069 for an exchange that failed.
    EXPECT_EQ(client.connect(connection_string()), -1070);
    EXPECT_THAT(read_file("login.log"), HasSubstr("The Kerberos library secur32.dll lacks an entry point"));
}

}  // namespace
}  // namespace qv::test
