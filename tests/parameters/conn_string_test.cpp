/*
 * Checks how connection text becomes a parameter set and which source wins when several give a
 * value. The first tests compare the text rebuilt from the set, or the fault and the text it
 * names. The ConnSources tests then set up SQLCONNECT, files and the registry before parsing,
 * since the parser reads them itself. Text comes before SQLCONNECT, and both before a data source.
 */
#include "parameters/conn_string.h"

#include <windows.h>

#include <cstring>

#include "parameters_fixture.h"
#include "support/environment.h"

namespace qv::test {
namespace {

TEST(ConnString, ParsesAndBuildsBackToTheSameValues) {
    // The rebuilt order is fixed, not that of the input. A later value replaces an earlier one,
    // but an empty one doesn't erase it. Brackets shield semicolons in LINKS and after -x or -ec
    // in START.
    const Rewrite cases[] = {
        {"", ""},
        {" ;; con = c1 ;\r\n uid#dba \t", "UID=dba;CON=c1"},
        {"UID=a;UserID=b", "UID=b"},
        {"UID=a;UID=;UID=''", "UID=a"},
        {"CON='it''s' ;UID=u", "UID=u;CON='it''s'"},
        {R"(PWD=" a;""'b ")", R"(PWD=' a;"''b ')"},
        {"PWD=a=b#c", "PWD='a=b#c'"},
        {"ENG=my server;TRACE=3", "ENG='my server';TRACE=3"},
        {"LINKS=tcpip(host=(h);port=1),spx{a;)};UID=dba", "UID=dba;LINKS='tcpip(host=(h);port=1),spx{a;)}'"},
        {"START=s -x tcpip(port=1;2) -n s;UID=dba", "UID=dba;START='s -x tcpip(port=1;2) -n s'"},
        {"START=s -XS  http{a;b} -Ec tls(c;d);CON=c", "START='s -XS  http{a;b} -Ec tls(c;d)';CON=c"},
        {"ENC=TLS(fips=on), simple", "ENC='TLS{fips=on},simple'"},
        {"LINKS='tcpip(host=a';START='s -x tcpip{port=1'", "START='s -x tcpip{port=1';LINKS='tcpip(host=a'"},
        {"UID='\vu'", "UID='\vu'"},
    };
    for (const auto& [from, to] : cases) {
        EXPECT_EQ(reparsed(from), to);
        // Rebuilt text must be a fixed point, or saving and reading it again would change values.
        EXPECT_EQ(reparsed(to), to);
    }
    EXPECT_EQ(reparsed("ENG=" + std::string(300, 's')), "ENG=" + std::string(250, 's'));
}

TEST(ConnString, EveryFaultNamesTheOffendingText) {
    using enum parse_result;
    expect_refused("UID=dba;junk ", missing_equals, "junk");
    // Brackets after -n shield nothing, so the value ends at the semicolon and "c)" is left as an
    // item without an equals sign.
    expect_refused("START=s -x a -n a(b;c)", missing_equals, "c)");
    // The doubled quote stands for one quote character, so the closing one is missing.
    expect_refused("CON='abc''", missing_quote, "CON");
    expect_refused("FOO =1", unknown_keyword, "FOO");
    expect_refused("=1", unknown_keyword, "");
    expect_refused(std::string(300, 'k') + "=1", unknown_keyword, std::string(255, 'k'));
    expect_refused("links=tcpip(host=(h)", unbalanced_bracket, "links");
    expect_refused("START=s -x tcpip{a", unbalanced_bracket, "START");
    expect_refused("ENC='tls{x'", unbalanced_bracket, "tls{x");
    expect_refused("CON='a' b", bad_value, "CON");
    expect_refused("ASTOP=maybe", bad_value, "maybe");
    expect_refused("ASTOP=", bad_value, "");
    // -1 is what an unset LTO reads as, but it can't be given.
    expect_refused("LTO=-1", bad_value, "-1");
    expect_refused("LTO=1k", bad_value, "1k");
    expect_refused("ENC=simple,rc4", bad_value, "simple,rc4");
    // Only four positional fields exist; the rest is reported from its comma on.
    expect_refused("u,p,f,c,x,y", bad_value, ",x,y");
}

TEST(ConnString, TextWithoutKeywordsIsPositional) {
    // The server name comes from the file name, cut at its first dot, so demo.old.dat gives demo,
    // or from what follows the @.
    const Rewrite cases[] = {
        {R"(dba,,c:\my.data\demo.old.dat,conn1)", R"(UID=dba;DBF=c:\my.data\demo.old.dat;ENG=demo;CON=conn1)"},
        {"dba, pw", "UID=dba;PWD=' pw'"},
        {",,host@db,", "DBF=host@db;ENG=db"},
    };
    for (const auto& [from, to] : cases) {
        EXPECT_EQ(reparsed(from), to);
        EXPECT_TRUE(conn_parms_positional_used(parsed(from)));
    }
    EXPECT_FALSE(conn_parms_positional_used(parsed("")));
    EXPECT_FALSE(conn_parms_positional_used(parsed("UID=a,b")));
}

TEST(ConnString, ATrailByteIsNoPathSeparator) {
    if (!in_locale("ja_JP.UTF-8")) return;
    // In Shift-JIS, 0x83 leads a two-byte character whose second byte equals the backslash, so the
    // name starts at 0x83.
    EXPECT_EQ(database_file_base_name("c:\\\x83\\x.db"), "\x83\\x");
}

TEST(ConnSources, SqlconnectFillsGapsAndKeepsAUserWithItsPassword) {
    set_environment("SQLCONNECT", "UID=env;PWD=envpw;ENG=srv");
    // Without a UID in the text, the environment's user brings its own password and displaces both
    // PWD and ENP. With UID=me, the environment's PWD is left out, as it belongs to another user.
    EXPECT_EQ(reparsed("PWD=mine;ENP=00"), "UID=env;PWD=envpw;ENG=srv");
    EXPECT_EQ(reparsed("UID=me;ENG=other"), "UID=me;ENG=other");
    EXPECT_EQ(reparsed("IgnoreSQLCONNECT=1"), "IgnoreSQLCONNECT=YES");

    a_conn_parm_set alone;
    ASSERT_EQ(conn_parms_parse(alone, "CON=c", parse_sources::text_only), parse_result::ok);
    EXPECT_FALSE(conn_parm_is_set(alone, conn_keyword::ServerName));

    set_environment("SQLCONNECT", "BAD=1");
    expect_refused("UID=me", parse_result::unknown_keyword, "BAD");
    // At 255 characters the variable is ignored as a whole; otherwise BAD would be refused again.
    set_environment("SQLCONNECT", "BAD=" + std::string(251, 'x'));
    EXPECT_EQ(reparsed("UID=me"), "UID=me");
}

TEST(ConnSources, AFileDataSourceComesLastAndIsTakenAsStored) {
    // Within the file the first value wins, unlike in text, and the second [ODBC] section isn't
    // read. Switches are stored unchecked, so "perhaps" stays, while CBSIZE=1k is still converted
    // to 1024.
    write_file("f.dsn",
               "junk\n[odbc]\r\n\r\n uid = a \nUID=b\n=x\nServerName=\nEngineName=e\nDBN=file\nCON=file\nDSN=d\n"
               "ASTOP=off\nASTART=perhaps\nCBSIZE=1k\n[ODBC]\nUID=c");
    set_environment("SQLCONNECT", "FILEDSN=f.dsn;CON=env");
    const a_conn_parm_set parms = parsed("DBN=text");
    EXPECT_EQ(conn_parms_build_string(parms, secrets::shown),
              "UID=a;DBN=text;ENG=e;CON=env;ASTOP=off;FILEDSN=f.dsn;CBSIZE=1024;ASTART=perhaps");
    EXPECT_FALSE(conn_parm_get_bool(parms, conn_keyword::AutoStop));
    EXPECT_TRUE(conn_parm_get_bool(parms, conn_keyword::AutoStart));
}

TEST(ConnSources, AFaultyDataSourceIsNamed) {
    write_file("blanks.dsn", "[ ODBC ]\nUID=a");
    write_file("number.dsn", "[ODBC]\nPROWS=many");
    expect_refused("FILEDSN=missing.dsn", parse_result::data_source_unreadable, "missing.dsn");
    expect_refused("FILEDSN=blanks.dsn", parse_result::data_source_not_found, "blanks.dsn");
    expect_refused("FILEDSN=number.dsn", parse_result::bad_value, "many");
    expect_refused("DSN=no such source", parse_result::data_source_not_found, "no such source");
}

TEST(ConnSources, AnOdbcDataSourceHidesAFileDataSource) {
    use_private_registry();
    for (const auto& [key, value] : {std::pair{"UserID", "usr"}, {"PWD", "a;b"}}) {
        // The size of a REG_SZ value includes its terminating zero.
        RegSetKeyValueA(HKEY_CURRENT_USER, R"(Software\ODBC\ODBC.INI\d)", key, REG_SZ, value, std::strlen(value) + 1);
    }
    write_file("f.dsn", "[ODBC]\nENG=file");

    EXPECT_EQ(reparsed("FILEDSN=f.dsn;DSN=d"), "UID=usr;PWD='a;b';DSN=d;FILEDSN=f.dsn");
}

}  // namespace
}  // namespace qv::test
