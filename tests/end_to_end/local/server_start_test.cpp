// Starting the test server as a user would, and reading the command line that it was given from its journal.
#include <windows.h>

#include <sstream>

#include <gmock/gmock.h>

#include "support/client.h"
#include "support/environment.h"

namespace qv::test {
namespace {

using testing::EndsWith;
using testing::StartsWith;

class ServerStart : public testing::Test {
protected:
    // The variable must be set before a server starts, since a process gets its environment at
    // creation. The tests count lines from one, so the journal must hold nothing from before.
    ServerStart() { set_environment("QVENG_JOURNAL", journal); }

    // The command lines that the servers started so far were given.
    static std::vector<std::string> started_lines() {
        std::vector<std::string> lines;
        std::istringstream in{read_file(journal)};
        for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find('\r')));
        return lines;
    }

    // Only the beginning of the switch, up to the colon behind this process's id; tests match it
    // as a prefix, and its end, if at all, by the closing quote.
    static std::string notice_switch() { return "\"-hn0," + std::to_string(GetCurrentProcessId()) + ":"; }

    static constexpr const char* journal = "journal.txt";
    const std::string name = unique_name("start");
    Client client;
};

TEST_F(ServerStart, TheServerIsGivenItsSwitchesAndTellsHowTheStartWent) {
    const std::string parameters = "START=qveng10;ENG=" + name + ";DBF=a b.db;DBN=n;DBKEY=k";
    EXPECT_EQ(db_start_engine(client, parameters.c_str()), 1) << client.message();
    EXPECT_NE(client.sqlca.sqlerrd[1], 0) << "the new process's id";
    ASSERT_EQ(started_lines().size(), 1U);
    // DBKEY is given last, but its -ek precedes the -n of DBN. The first -n names the server; the
    // second, behind the file, names the database.
    EXPECT_THAT(started_lines().back(),
                AllOf(StartsWith("qveng10 -ga -n \"" + name + "\" \"a b.db\" -ek \"k\" -n \"n\" " + notice_switch()),
                      EndsWith("\"")));
    EXPECT_EQ(db_stop_engine(client, ("ENG=" + name).c_str()), 1) << client.message();

    for (const auto& [code, outcome] : {std::pair{"255", "-81 08001"}, {"3", "-83 08W10"}}) {
        const std::string failing = "START=qveng10 -fail " + std::string{code} + ";ENG=" + name;
        EXPECT_EQ(db_start_engine(client, failing.c_str()), 0);
        EXPECT_EQ(client.outcome(), outcome);
    }
}

TEST_F(ServerStart, AConnectStartsTheServerItNeedsAndItEndsWithItsLastClient) {
    const std::string parameters = "UID=dba;PWD=x;ENG=" + name + ";DBF=d.db";
    ASSERT_EQ(client.connect(parameters), 0) << client.message();
    ASSERT_EQ(started_lines().size(), 1U);
    // No START is given, so the library chooses the program itself, and it adds -ha, which
    // db_start_engine did not.
    EXPECT_THAT(started_lines().back(), StartsWith("qveng10 -ha -ga -n \"" + name + "\" \"d.db\" " + notice_switch()));
    EXPECT_EQ(client.execute("CREATE TABLE t (x INTEGER)"), 0);

    const uint16_t flags = db_find_engine(client, name.c_str());
    // Without this check, the zero after the disconnect could also mean that the server was never
    // found.
    EXPECT_NE(flags, 0);
    dbpp_disconnect(client, nullptr);
    EXPECT_EQ(db_find_engine(client, name.c_str()), 0) << "the server has stopped with its database";
    EXPECT_EQ(client.code(), -100);
}

}  // namespace
}  // namespace qv::test
