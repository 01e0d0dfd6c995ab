#include "connect/server_command.h"

#include <windows.h>

#include <shellapi.h>

#include <gmock/gmock.h>

#include "parameters/conn_parms.h"
#include "support/environment.h"

namespace qv::test {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::StartsWith;

a_conn_parm_set parsed(std::string_view text) {
    a_conn_parm_set parms;
    EXPECT_EQ(conn_parms_parse(parms, text), parse_result::ok) << text;
    return parms;
}

// The arguments that a program started with this line receives.
std::vector<std::string> arguments_of(const std::string& line) {
    std::wstring wide(line.size() + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, line.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    int count = 0;
    wchar_t** const split = CommandLineToArgvW(wide.c_str(), &count);
    std::vector<std::string> arguments;
    for (const wchar_t* argument : std::span{split, static_cast<size_t>(count)}) {
        char narrow[MAX_PATH] = "";
        WideCharToMultiByte(CP_ACP, 0, argument, -1, narrow, sizeof narrow, nullptr, nullptr);
        arguments.emplace_back(narrow);
    }
    LocalFree(split);
    return arguments;
}

std::vector<std::string> arguments_when_all_are(const std::string& value) {
    a_conn_parm_set parms = parsed("START=s;ASTOP=no");
    using enum conn_keyword;
    for (const conn_keyword keyword : {ServerName, DatabaseFile, DatabaseKey, DatabaseName}) {
        conn_parm_set(parms, keyword, value);
    }
    return arguments_of(server_command_lines(parms, true).front());
}

TEST(ServerCommand, TheParametersBecomeSwitches) {
    const struct {
        std::string_view given;
        std::string_view line;
        std::string_view server_name;
    } cases[] = {
        {R"(START=qveng10;ENG=e;DBF=c:\d b\x.db;DBN=n;DBKEY=k)",
         R"(qveng10 -ha -ga -n "e" "c:\d b\x.db" -ek "k" -n "n")", "e"},
        {R"(DBF=d\x.old.db;ASTOP=no)", R"(qveng10 -ha "d\x.old.db")", "x.old"},
        {"ENG=e;DBN=n;DBKEY=k;DBS=-r", R"(qveng10 -ga -n "e")", "e"},
        {"START=qvsrv9 %d-n own;ENG=e;DBF=f", R"(qvsrv9 -n own -ha -ga "f")", "e"},
        {"START=qvsrv8;DBF=f;DBN=n;DBS=-r /n m", R"(qvsrv8 -ga "f" -r /n m)", "f"},
        {"START=s;DBF=f;DBN=n;DBS=-c 1 -n m", R"(s -ga "f" -c 1 -n m -n "n")", "n"},
        {R"(START=s;ENG='"a b"';DBF='"c\"d\\"')", R"(s -ga -n "a b" "c\"d\\")", R"("a b")"},
        {"START=s;DBF=-gd", R"(s -ga ".\-gd")", "-gd"},
        {"START=s;DBF=/d/f.db", R"(s -ga "\d/f.db")", "f"},
        {"START=s", "s -ga", ""},
    };
    for (const auto& [given, line, server_name] : cases) {
        const a_conn_parm_set parms = parsed(given);
        EXPECT_EQ(server_command_lines(parms, false).front(), line);
        EXPECT_EQ(started_server_name(parms), server_name) << given;
    }
    EXPECT_EQ(server_command_lines(parsed("DBF=f"), true).front(), R"(qveng10 -ga "f")");

    for (const conn_keyword named : {conn_keyword::ServerName, conn_keyword::DatabaseName}) {
        a_conn_parm_set parms = parsed("DBF=f");
        conn_parm_set(parms, named, std::string(300, 'n'));
        EXPECT_EQ(started_server_name(parms), std::string(255, 'n')) << "a name goes out cut to 255 characters";
    }
}

TEST(ServerCommand, NoValueCanAddASwitch) {
    for (const std::string value : {R"(k" -x "y)", R"(dir\)", R"(a\\" -x)", R"("a" -x "b")", R"("a\")", "\""}) {
        EXPECT_THAT(arguments_when_all_are(value), ElementsAre("s", "-n", value, value, "-ek", value, "-n", value));
    }
}

TEST(ServerCommand, DoubleByteCharactersDoNotUpsetTheQuoting) {
    if (!in_locale("ja_JP.UTF-8")) return;
    const std::pair<std::string, std::string> cases[] = {
        {"\x83\\", "\x83\\"}, {"a\x83", "a?"}, {"\x83\" -x", "?\" -x"}};
    for (const auto& [value, seen] : cases) {
        EXPECT_THAT(arguments_when_all_are(value), ElementsAre("s", "-n", seen, seen, "-ek", seen, "-n", seen));
    }
}

TEST(ServerCommand, TheInstalledServerIsTriedSecondWithItsPathQuoted) {
    char here[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof here, here);
    const std::string folder = std::string{here} + R"(\my -new %d qveng)";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    write_file(folder + "\\qveng10.exe", "");
    set_environment("PATH", folder);

    EXPECT_THAT(server_command_lines(parsed("ENG=e;DBF=f"), false),
                ElementsAre(StartsWith("qveng10 "),
                            AllOf(StartsWith("\""), EndsWith(R"(\my -new %d qveng\qveng10.exe" -ha -ga -n "e" "f")"))));
}

}  // namespace
}  // namespace qv::test
