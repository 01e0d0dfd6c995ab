// Replies over TLS from the test server, which ends the link right behind them with a close or a reset. All of the
// reply is read; only the request after it meets the loss.
#include <string>

#include <gmock/gmock.h>

#include "end_to_end/link_end/link_ends.h"
#include "end_to_end/link_end/server_replies.h"
#include "support/environment.h"
#include "support/test_server.h"

namespace qv::test {
namespace {

using testing::HasSubstr;

const ReplyCase reply_cases[] = {
    {"LongValueOf1000000Bytes", nothing, long_value<1'000'000>},
    {"LongValueOf256000Bytes", nothing, long_value<256'000>},
    {"ArrayOf1000Rows", open_rows, fetch_array},
    {"Refusal", nothing, execute_refused},
};

std::string peer_file(const std::string& name) {
    return build_path("peers\\" + name);
}

// For the client and the server alike, who both find their providers there.
struct TlsProviders {
    TlsProviders() { use_standin("tls"); }
};

class LinkEndsBehindTheReplyOverTls : public LinkEndTest<ReplyCase> {
protected:
    static std::string server_switches() {
        return "-rsa \"" + peer_file("rsa.pem") + "\" -end-after " + marker + " -end-by " +
               (end() == link_end::close ? "close" : "reset");
    }

    [[nodiscard]] std::string connection_string() const {
        const std::string demands = "trusted_certificates=" + peer_file("ca.pem") + ";certificate_name=qvtest";
        return server.connection_string() + ";ENC=tls(" + demands + ");LOG=connect.log";
    }

    const TlsProviders providers;
    const SocketLibrary socket_library{way()};
    TestServer server{server_switches()};
    Client client;
};

TEST_P(LinkEndsBehindTheReplyOverTls, TheWholeReplyIsReadAndTheNextRequestMeetsTheLoss) {
    ASSERT_EQ(client.connect(connection_string()), 0) << client.message();
    ASSERT_THAT(read_file("connect.log"), HasSubstr("Using version " + std::string{socket_version(way())}));
    reply_case().prepare(client);
    {
        const ReadersAwaitLinkEnd held;
        reply_case().request(client);
    }
    client.execute("SELECT 1");
    EXPECT_EQ(client.outcome(), loss_outcome);
    EXPECT_TRUE(server.running()) << "The server could not end the link as it was to";
}

INSTANTIATE_TEST_SUITE_P(Tls, LinkEndsBehindTheReplyOverTls, with_every_end_and_way(reply_cases),
                         reply_end_and_way_name);

}  // namespace
}  // namespace qv::test
