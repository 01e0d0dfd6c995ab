// Servers that only the LDAP directory knows, reached and listed through the library's exports.
#include <gmock/gmock.h>

#include <thread>

#include "end_to_end/connect/connect_fixture.h"
#include "support/directory.h"
#include "support/test_server.h"

namespace qv::test {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

int note_server(SQLCA* /*sqlca*/, const a_located_server* server, void* user_data) {
    static_cast<Texts*>(user_data)->push_back(std::to_string(server->protocol) + " " + std::to_string(server->port) +
                                              " " + server->name);
    return 1;
}

class DirectoryConnect : public testing::Test {
protected:
    DirectoryConnect() {
        set_environment("TWCHARSET", "windows-1252");
        set_environment("TWLANG", "english");
        write_file("twsrv.ini", "");
        settings();
    }

    void settings(const std::string& more = "") const { write_file("twldap.ini", directory_settings(base, more)); }

    void publish(const std::string& name) {
        ASSERT_EQ(admin.add_server(base, name, {"127.0.0.1:" + std::to_string(server.port())}), LDAP_SUCCESS);
    }

    // Neither the cache nor a broadcast can find the server.
    int32_t connect(const std::string& name, const std::string& link_parameters = "DoBroadcast=DIRECT") {
        return client.connect("UID=dba;PWD=test-password;ENG=" + name + ";LOG=c.log;LINKS=tcpip(" + link_parameters +
                              ")");
    }

    TestServer server;
    DirectoryAdmin admin;
    const std::string base = admin.make_base(unique_name("e"));
    Client client;
};

// The listing asks every server on the default port, where other tests listen for exactly their own request.
using DirectoryConnectDefaultPort = DirectoryConnect;

TEST_F(DirectoryConnectDefaultPort, AServerKnownOnlyToTheDirectoryIsConnectedToAndListed) {
    publish(server.name());
    ASSERT_EQ(connect(server.name()), 0) << client.message();
    EXPECT_EQ(client.execute("create table t (a int)"), 0);
    const std::string log = read_file("c.log");
    EXPECT_THAT(log, HasSubstr(message_text(10890)));
    EXPECT_THAT(log, Not(HasSubstr(directory_password())));

    Texts seen;
    EXPECT_EQ(db_locate_servers_ex(client, note_server, &seen, QV_LOCATE_NUMERIC_ADDRESSES), 1);
    EXPECT_THAT(seen, Contains("6 " + std::to_string(server.port()) + " " + server.name()));
    db_string_disconnect(client, nullptr);

    // A name is never a pattern.
    EXPECT_EQ(connect("s*"), -100);
    EXPECT_THAT(read_file("c.log"), HoldsInOrder(Texts{message_text(10874), message_text(6374)}));
}

TEST_F(DirectoryConnect, AnEntryOlderThanTheSearchTimeOutLeadsNowhere) {
    publish(server.name());
    settings("search_timeout=1\n");
    std::this_thread::sleep_for(std::chrono::seconds{2});
    EXPECT_EQ(connect(server.name()), -100);
    EXPECT_THAT(read_file("c.log"), HasSubstr(message_text(10891)));

    settings("search_timeout=0\n");
    EXPECT_EQ(connect(server.name()), 0) << client.message();
}

TEST_F(DirectoryConnect, AnUnusableDirectoryIsLoggedAndTheConnectGoesOn) {
    const std::string hosts = "DoBroadcast=DIRECT;Host=127.0.0.1;Port=" + std::to_string(server.port());
    // Both forms of the failed call's message begin alike.
    const std::string failed_call = message_text(10667).substr(0, message_text(10667).find('\''));
    const std::pair<std::string, std::string> cases[] = {
        {"[LDAP]\nserver=127.0.0.1\nport=1\n", failed_call},
        {"[Other]\n", message_text(10672, {"twldap.ini"})},
        {"[LDAP]\nserver=127.0.0.1\nread_authdn=" + std::string{directory_admin_dn} + "\nread_password=wrong\n",
         failed_call},
    };
    for (const auto& [file, line] : cases) {
        write_file("twldap.ini", file);
        DeleteFileA("c.log");
        EXPECT_EQ(connect(server.name(), hosts), 0) << file << client.message();
        EXPECT_THAT(read_file("c.log"), HasSubstr(line)) << file;
        db_string_disconnect(client, nullptr);
    }
    EXPECT_THAT(read_file("c.log"), Not(HasSubstr("wrong")));
}

}  // namespace
}  // namespace qv::test
