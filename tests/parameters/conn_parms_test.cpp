/*
 * Checks what a connection parameter set stores and what its getters give back. Text goes in
 * through parsed(), which reports a failure if the parser refuses it; the getters then show the
 * stored text, number or switch. The last test ties the enumerators to the rows of the keyword
 * table, on which lookups by name depend.
 */
#include "parameters/conn_parms.h"

#include "parameters_fixture.h"

namespace qv::test {
namespace {

using enum conn_keyword;

TEST(ConnParms, AFreshSetHoldsTheInitialValues) {
    EXPECT_EQ(conn_parms_build_string(a_conn_parm_set{}, secrets::shown),
              "UNC=FALSE;ASTOP=TRUE;INT=FALSE;CBSIZE=0;DBG=FALSE;LTO=-1;DMRF=FALSE;ASTART=TRUE;FORCE=FALSE;PROWS=10;"
              "PBUF=65536;COMP=FALSE;COMPTH=120;IDLE=-1;LCLOSE=FALSE;DTASK=FALSE;IgnoreSQLCONNECT=FALSE;"
              "IgnoreCache=FALSE;RetryConnTO=0");
}

TEST(ConnParms, AKeywordThatWasNotGivenIsUnsetButReadsItsDefault) {
    const a_conn_parm_set parms = parsed("UID=dba;ASTART=off");
    // A parsed set lacks even the values that a fresh set lists, so conn_parm_get can report "not
    // given". The typed getters fall back on the default instead: TRUE here, and -1 for LTO.
    EXPECT_EQ(conn_parm_get(parms, AutoStop), std::nullopt);
    EXPECT_TRUE(conn_parm_get_bool(parms, AutoStop));
    EXPECT_EQ(conn_parm_get_num(parms, LivenessTimeout), -1);
    EXPECT_EQ(conn_parm_get(parms, AutoStart), "NO");
    EXPECT_FALSE(conn_parm_get_bool(parms, AutoStart));
}

TEST(ConnParms, NumbersAreMovedIntoTheirRange) {
    const struct {
        std::string_view given;
        conn_keyword keyword;
        std::string_view text;
        // Out-of-range numbers are moved, not refused: CBSIZE=0 becomes 300. LTO=0 stays 0
        // although 10 rises to 30. PBUF keeps "64k" as its text while the number reads 65536; only
        // a moved value such as 9m is rewritten. 4294967296 would wrap to 0 in 32 bits, yet must
        // give the maximum.
        int32_t number;
    } cases[] = {
        {"CBSIZE=4kb", CommBufferSize, "4096", 4096},
        {"CBSIZE=0", CommBufferSize, "300", 300},
        {"CBSIZE=8g", CommBufferSize, "16000", 16000},
        {"LTO=0", LivenessTimeout, "0", 0},
        {"LTO=10", LivenessTimeout, "30", 30},
        {"IDLE=40000", IdleTimeout, "32767", 32767},
        {"PBUF=64k", PrefetchBuffer, "64k", 65536},
        {"PBUF=9m", PrefetchBuffer, "8388608", 8388608},
        {"PROWS=0x20", PrefetchRows, "32", 32},
        {"COMPTH=1K", CompressionThreshold, "1024", 1024},
        {"RetryConnTO=4294967296", RetryConnectionTimeout, "2147483647", 2147483647},
    };
    for (const auto& [given, keyword, text, number] : cases) {
        const a_conn_parm_set parms = parsed(given);
        EXPECT_EQ(conn_parm_get(parms, keyword), text) << given;
        EXPECT_EQ(conn_parm_get_num(parms, keyword), number) << given;
    }
}

TEST(ConnParms, SettersHeedTheKindOfTheKeyword) {
    a_conn_parm_set parms = parsed("UID=dba;PROWS=7");
    conn_parm_set(parms, AutoStop, "YES");
    // A setter of the wrong kind changes nothing: UID stays dba, PROWS stays 7 and COMP never
    // appears in the built string.
    conn_parm_set_bool(parms, UserID, true);
    conn_parm_set_bool(parms, PrefetchRows, false);
    conn_parm_set_num(parms, Compress, 1);

    EXPECT_EQ(conn_parms_build_string(parms, secrets::shown), "UID=dba;ASTOP=FALSE;PROWS=7");
    EXPECT_FALSE(conn_parm_get_bool(parms, AutoStop));
    // Getters don't convert between kinds either: 7 doesn't read as true, nor a switch as 1.
    EXPECT_FALSE(conn_parm_get_bool(parms, PrefetchRows));
    EXPECT_EQ(conn_parm_get_num(parms, AutoStart), 0);
}

TEST(ConnParms, KerberosIsASwitchOrALibraryName) {
    const struct {
        std::string_view given;
        bool on;
        std::optional<std::string_view> library;
    } cases[] = {{"UID=a", false, {}}, {"KRB=no", false, {}}, {"KRB=On", true, {}}, {"KRB=nice.dll", true, "nice.dll"}};
    // A library name also counts as on, but only a value that is no switch word comes back as a
    // library.
    for (const auto& [given, on, library] : cases) {
        const a_conn_parm_set parms = parsed(given);
        EXPECT_EQ(conn_parm_is_true(parms, Kerberos), on) << given;
        EXPECT_EQ(conn_parm_get_non_bool(parms, Kerberos), library) << given;
    }
}

TEST(ConnParms, EveryEnumeratorHasTheRowOfItsName) {
    const std::pair<conn_keyword, std::string_view> samples[] = {
        {ServerName, "EngineName"}, {DataSourceName, "data source"}, {CommLinks, "links"},  {DatabaseKey, "DBKEY"},
        {Language, "LANGUAGE"},     {IgnoreCache, "IgnoreCache"},    {TraceLog, "TraceLog"}};
    for (const auto& [keyword, name] : samples) {
        // The lookup yields a row index, so a row inserted without its enumerator shifts the later
        // samples.
        EXPECT_EQ(keyword_lookup(name, conn_keyword_table()), static_cast<size_t>(keyword)) << name;
    }

    std::vector<conn_keyword> unsaved;
    for (const conn_keyword keyword : all_conn_keywords) {
        if (!conn_keyword_row(keyword).saved) unsaved.push_back(keyword);
    }
    EXPECT_THAT(unsaved, testing::ElementsAre(Debug, PktDump, IgnoreSQLCONNECT, IgnoreCache, TraceLevel, TraceLog));
}

}  // namespace
}  // namespace qv::test
