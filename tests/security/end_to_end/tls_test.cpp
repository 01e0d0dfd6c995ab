// Connections encrypted by the OpenSSL providers, to the test server's side of TLS, with certificates made for this
// run by an authority that the client trusts and by one that it does not.
#include <string>

#include "end_to_end/statements/calls.h"
#include "support/environment.h"
#include "support/test_server.h"

namespace qv::test {
namespace {

// Runs its tests once with RSA and once with ECC, each time against a fresh test server started
// with the matching certificate. The fixture picks the provider folder, then starts the server,
// then creates the client, and the tests connect with strings built by encrypted(). The server
// records its TLS links in one file, which the tests search for text that must not travel
// readable.
std::string peer_file(const std::string& name) {
    return build_path("peers\\" + name);
}

struct Kind {
    const char* name;
    const char* server_switch;
    const char* encryption;
};

constexpr Kind rsa{"Rsa", "-rsa", "tls"};
constexpr Kind ecc{"Ecc", "-ecc", "ecc_tls"};

// For the client and the server alike, who both find their providers there.
struct TlsProviders {
    TlsProviders() { use_standin("tls"); }
};

// The server keeps what came over its TLS links in `raw_file`.
class OverTls : public testing::TestWithParam<Kind> {
protected:
    // For `rsa` this gives -rsa, the quoted path of rsa.pem, and -record raw.bin. The names are
    // compared as pointers, which holds because the test parameter is a copy of `rsa` or `ecc` and
    // keeps its pointer; a Kind built elsewhere with an equal name need not match.
    static std::string server_switches(const Kind& kind) {
        return std::string{kind.server_switch} + " \"" +
               peer_file(std::string{kind.name == rsa.name ? "rsa" : "ecc"} + ".pem") + "\" -record " + raw_file;
    }

    // The parentheses keep the semicolons between the certificate options inside the ENC value, so
    // a caller can append further connection options, such as ";COMPRESS=YES", behind the result.
    std::string encrypted(const std::string& options) const {
        return server.connection_string() + ";ENC=" + GetParam().encryption + "(" + options + ")";
    }

    static constexpr const char* raw_file = "raw.bin";
    static constexpr const char* password = "test-password";

    const std::string demands = "trusted_certificates=" + peer_file("ca.pem") +
                                ";certificate_company=Brakken;certificate_unit=Servers;certificate_name=qvtest";
    // Members are built in the order of their declaration, so this must stay above `server` and
    // `client`, which need the provider folder to be chosen already.
    const TlsProviders providers;
    TestServer server{server_switches(GetParam())};
    Client client;
};

TEST_P(OverTls, RowsArriveAndNothingTravelsInTheClear) {
    ASSERT_EQ(client.connect(encrypted(demands)), 0) << client.message();
    ASSERT_EQ(client.execute("CREATE TABLE t (i INTEGER)"), 0) << client.message();
    ASSERT_EQ(client.execute("INSERT INTO t VALUES (11), (22), (33)"), 0) << client.message();
    ASSERT_EQ(open(client, "c", prepare(client, "SELECT i FROM t ORDER BY i")), 0) << client.message();
    EXPECT_EQ(next_number(client, "c"), 11);
    EXPECT_EQ(next_number(client, "c"), 22);
    EXPECT_EQ(next_number(client, "c"), 33);
    EXPECT_EQ(next_number(client, "c"), 100000);
    EXPECT_EQ(close(client, "c"), 0);
    db_string_disconnect(client, nullptr);

    const std::string raw = read_file(raw_file);
    // Without this the searches below would also pass on an empty recording.
    EXPECT_GT(raw.size(), 1000U);
    for (const char* clear_text : {password, "UID=dba", "SELECT i FROM t"}) {
        EXPECT_EQ(raw.find(clear_text), std::string::npos) << clear_text;
    }
}

// A long value spans many packets and TLS records either way, compressed or not.
TEST_P(OverTls, LongValuesArriveWholeAlsoWhenCompressed) {
    for (const char* more : {"", ";COMPRESS=YES"}) {
        ASSERT_EQ(client.connect(encrypted(demands) + more), 0) << client.message();
        // The room exceeds the 250003 bytes of the value, 250000 times x and then "end", so
        // nothing is cut off.
        Variables value{QV_TYPE_LONG_TEXT, 300000};
        ASSERT_EQ(execute_once(client, "SELECT printf('%.*c', 250000, 'x') || 'end'", nullptr, value), 0)
            << client.message();
        EXPECT_EQ(value[0].bytes(), std::string(250000, 'x') + "end") << more;
        // Now the other direction: the statement itself carries the 100000 characters, and only a
        // number comes back.
        Variables length{QV_TYPE_INT32};
        ASSERT_EQ(execute_once(client, "SELECT length('" + std::string(100000, 'y') + "')", nullptr, length), 0)
            << client.message();
        EXPECT_EQ(length[0].number<int32_t>(), 100000) << more;
        db_string_disconnect(client, nullptr);
    }
}

TEST_P(OverTls, ACertificateThatIsNotTheDemandedOneEndsTheConnectBeforeTheLogin) {
    const std::string trusted = "trusted_certificates=" + peer_file("ca.pem");
    // First an authority that did not sign the certificate, then no authority at all, then the
    // right one with a single wrong name, unit or company.
    for (const std::string& options : {
             "trusted_certificates=" + peer_file("other-ca.pem"),
             std::string{"certificate_name=qvtest"},
             trusted + ";certificate_name=elsewhere",
             trusted + ";certificate_unit=Clients",
             trusted + ";certificate_company=Someone Else",
         }) {
        EXPECT_EQ(client.connect(encrypted(options)), -829) << options;
    }
    EXPECT_EQ(read_file(raw_file).find(password), std::string::npos);
    // The right authority alone is enough, so each refusal above came from the option that
    // differed, and the server still takes connections after them.
    EXPECT_EQ(client.connect(encrypted(trusted)), 0) << client.message();
}

INSTANTIATE_TEST_SUITE_P(Providers, OverTls, testing::Values(rsa, ecc),
                         [](const testing::TestParamInfo<Kind>& kind) { return std::string{kind.param.name}; });

}  // namespace
}  // namespace qv::test
