// A Kerberos login through Wine's own package of the system's interface, with a ticket of the run's realm, to a test
// server that checks it with its keytab.
#include <gtest/gtest.h>

#include <string>

#include "support/client.h"
#include "support/environment.h"
#include "support/test_server.h"

namespace qv::test {
namespace {

// The server checks tickets through the GSS-API bridge.
struct ServersLibrary {
    ServersLibrary() { use_standin("kerberos"); }
};

TEST(KerberosThroughWine, SucceedsWithTheUsersTicket) {
    const ServersLibrary library;
    const TestServer server{"-kerberos qveng/qvtest@QV.TEST"};
    Client client;
    const std::string login = "KRB=SSPI;IgnoreCache=YES;ENG=" + server.name() +
                              ";LINKS=tcpip(Host=127.0.0.1;Port=" + std::to_string(server.port()) +
                              ";DoBroadcast=NONE);LOG=login.log";
    ASSERT_EQ(client.connect(login), 0) << client.message() << read_file("login.log");
    EXPECT_NE(read_file("login.log").find("Using Kerberos through SSPI, from secur32.dll"), std::string::npos);
    EXPECT_EQ(client.execute("CREATE TABLE t (i INTEGER)"), 0) << client.message();
}

}  // namespace
}  // namespace qv::test
