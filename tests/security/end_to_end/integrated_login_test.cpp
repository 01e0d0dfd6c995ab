// An integrated login with Wine's own NTLM package, which can begin an exchange but not end one, against a scripted
// server. The whole exchange is played with a package of our own, beside its test program.
#include <windows.h>

#include <gmock/gmock.h>

#include <string>

#include "support/client.h"
#include "support/environment.h"
#include "support/scripted_peer.h"

namespace qv::test {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

class IntegratedLogin : public testing::Test {
protected:
    // Without a user ID, so that only the integrated login can succeed.
    std::string connection_string() const { return "ENG=peer;IgnoreCache=YES;" + peer.links(); }

    ScriptedPeer peer;
    Client client;
};

TEST_F(IntegratedLogin, WinesOwnPackageBeginsTheExchange) {
    std::string first_token;
    peer.serve([&](Conversation& server) {
        server.accept_terms();
        const std::vector<Item> first = server.expect_request(request::login);
        ASSERT_EQ(first.size(), 4U);
        first_token = first[3].data;
        server.answer(Items{}.number(tag::connection_number, Conversation::connection_number).success());
    });
    EXPECT_EQ(client.connect(connection_string()), -140);
    EXPECT_THAT(first_token, StartsWith(std::string{"NTLMSSP\0\1\0\0\0", 12}));
}

}  // namespace
}  // namespace qv::test
