// Kerberos logins with tickets of the run's own realm, through the GSS-API bridge, to a test server that checks them
// with its keytab. The other route, through the system's interface, has a program of its own in sspi_kdc/.
#include <gmock/gmock.h>

#include <string>

#include "support/client.h"
#include "support/environment.h"
#include "support/test_server.h"

namespace qv::test {
namespace {

struct KerberosLibrary {
    KerberosLibrary() { use_standin("kerberos"); }
};

class KerberosLogin : public testing::Test {
protected:
    // Without a user ID or a password.
    std::string login(const std::string& library) const {
        return "KRB=" + library + ";IgnoreCache=YES;ENG=" + server.name() +
               ";LINKS=tcpip(Host=127.0.0.1;Port=" + std::to_string(server.port()) + ";DoBroadcast=NONE)";
    }

    const KerberosLibrary library;
    TestServer server{"-kerberos qveng/qvtest@QV.TEST"};
    Client client;
};

TEST_F(KerberosLogin, SucceedsThroughTheGssApiLibrary) {
    for (const char* route : {"YES", "gssapi64.dll"}) {
        ASSERT_EQ(client.connect(login(route)), 0) << route << ": " << client.message();
        EXPECT_EQ(client.execute("CREATE TABLE t" + std::to_string(client.row_count()) + " (i INTEGER)"), 0);
        db_string_disconnect(client, nullptr);
    }
}

TEST_F(KerberosLogin, FailsWithoutATicket) {
    set_environment("KRB5CCNAME", "FILE:/nonexistent/ccache");
    EXPECT_EQ(client.connect(login("YES") + ";LOG=login.log"), -1069);
    EXPECT_THAT(read_file("login.log"), testing::HasSubstr("The Kerberos call gss_init_sec_context (1) failed"));
}

TEST_F(KerberosLogin, NeedsItsLibrary) {
    EXPECT_EQ(client.connect(login("missing.dll")), -1070);
}

}  // namespace
}  // namespace qv::test
