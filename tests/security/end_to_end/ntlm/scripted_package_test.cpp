// Whole integrated logins, with an NTLM package that follows a script of its own, against a scripted server.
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

// The login request carries a block of this many zeros, and a server token one byte longer ends
// the login.
constexpr size_t max_token = 2888;

Item token(std::string_view data) {
    return {request::security_token, std::string{data}};
}

// Has the same tag as a token, but holds a packed number. Only the place in the message tells the
// two apart.
Item server_value(uint32_t value) {
    return {request::security_token, packed(value)};
}

// The message that both sides use after the login request: a number, the server's token and the
// client's token, in that order and under one tag. The client sends the number and the server's
// token back and fills in the last item, so (42, "CHAL", "") is answered by (42, "CHAL", "AUTH").
Items token_message(uint32_t value, std::string_view server, std::string_view client) {
    return Items{}
        .number(request::security_token, value)
        .item(request::security_token, server)
        .item(request::security_token, client);
}

class IntegratedLogin : public testing::Test {
protected:
    // Without a user ID, so that only the integrated login can succeed.
    std::string connection_string() const { return "ENG=peer;IgnoreCache=YES;" + peer.links(); }

    ScriptedPeer peer;
    Client client;
};

// The library asks the system for "security.dll" by name, and finds the one beside the test program first.
class ScriptedPackage : public IntegratedLogin {
protected:
    // Loaded before the client connects and held until the test is over, so that the notes of the
    // calls outlast the client's own use of the package.
    ScriptedPackage() : package_{LoadLibraryA("security.dll")} { EXPECT_NE(package_, nullptr); }
    ~ScriptedPackage() override { FreeLibrary(package_); }

    // Returns a copy of the notes made so far, so a test can read them at several points.
    [[nodiscard]] std::string calls() const {
        const auto notes =
            reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(package_, "FakeSspiCalls")));
        return notes();
    }

private:
    HMODULE package_;
};

TEST_F(ScriptedPackage, ExchangesTokensUntilThePackageIsDone) {
    peer.serve([](Conversation& server) {
        server.accept_terms();
        const std::vector<Item> first = server.expect_request(request::login);
        ASSERT_EQ(first.size(), 4U);
        EXPECT_EQ(first[1], server_value(0));
        // The place of the server's token is filled with zeros, because there is none yet. The
        // client's first token follows in an item of its own.
        EXPECT_EQ(first[2], token(std::string(max_token, '\0')));
        EXPECT_EQ(first[3], token("NEG"));
        server.answer(token_message(42, "CHAL", ""));
        server.expect(token_message(42, "CHAL", "AUTH"));
        server.answer(Items{}.number(tag::connection_number, Conversation::connection_number).success());
    });
    ASSERT_EQ(client.connect(connection_string()), 0) << client.message();
    const std::string notes = calls();
    // This is one unbroken text, so no other noted call may come between these. It is read without
    // a disconnect: the context and the credentials must be released as soon as the login is over.
    EXPECT_THAT(notes, HasSubstr("QuerySecurityPackageInfoA(NTLM)\nFreeContextBuffer(package)\n"
                                 "AcquireCredentialsHandleA((none),NTLM,2)\n"
                                 "InitializeSecurityContextA((none),RUZEdozo,0,16,)\n"
                                 "InitializeSecurityContextA(context,RUZEdozo,0,16,CHAL)\n"
                                 "CompleteAuthToken(AUTH)\n"
                                 "DeleteSecurityContext\nFreeCredentialsHandle"));
}

// Here a step asks for both things at once: its token must be completed and the exchange goes on.
// The client has to complete MORE, send it and then wait for another token.
TEST_F(ScriptedPackage, ATokenThatNeedsCompletingMayStillAskForMore) {
    set_environment("QV_FAKE_SSPI", "complete-and-continue");
    peer.serve([](Conversation& server) {
        server.accept_terms();
        server.expect_request(request::login);
        server.answer(token_message(1, "CHAL", ""));
        server.expect(token_message(1, "CHAL", "MORE"));
        server.answer(token_message(2, "LAST", ""));
        // The number is the one from the server's latest message, so it is now 2 and no longer 1.
        server.expect(token_message(2, "LAST", "DONE"));
        server.answer(Items{}.number(tag::connection_number, Conversation::connection_number).success());
    });
    ASSERT_EQ(client.connect(connection_string()), 0) << client.message();
    EXPECT_THAT(calls(), HasSubstr("CompleteAuthToken(MORE)"));
}

TEST_F(ScriptedPackage, AServerTokenLongerThanThePackageTakesEndsTheLogin) {
    peer.serve([](Conversation& server) {
        server.accept_terms();
        server.expect_request(request::login);
        // One byte above the limit: 2889.
        server.answer(token_message(1, std::string(max_token + 1, 'C'), ""));
    });
    EXPECT_EQ(client.connect(connection_string()), -105);
    EXPECT_THAT(calls(), Not(HasSubstr("CHAL")));
}

TEST_F(ScriptedPackage, TokensLongerThanALoginCanCarryAreRefused) {
    set_environment("QV_FAKE_SSPI", "big-token");
    // The script ends with the terms. The client finds its own token too long and gives up before
    // it sends a login request.
    peer.serve([](Conversation& server) { server.accept_terms(); });
    EXPECT_EQ(client.connect(connection_string()), -245);
}

TEST_F(ScriptedPackage, AUserWithoutCredentialsIsNotLoggedInAndNothingIsReleasedThatWasNotHad) {
    set_environment("QV_FAKE_SSPI", "no-credentials");
    peer.serve([](Conversation& server) { server.accept_terms(); });
    // There is no user ID to fall back on, so the failed integrated login fails the whole
    // connection.
    EXPECT_EQ(client.connect(connection_string()), -245);
    // Neither handle was ever obtained, so releasing one would hand the package a handle that it
    // never gave out.
    EXPECT_THAT(calls(), Not(HasSubstr("FreeCredentialsHandle")));
    EXPECT_THAT(calls(), Not(HasSubstr("DeleteSecurityContext")));
}

}  // namespace
}  // namespace qv::test
