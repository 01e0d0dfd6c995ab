/*
 * Tests the store of ODBC data sources, first against the real installer library with a private
 * registry, then against a fake installer that can refuse, keep or lack things on request. The
 * store reads and writes sections in an installer mode, user, system or both, which belongs to the
 * installer and not to the store. Much of the file therefore checks that this mode is put back and
 * that reads do not disturb each other.
 */
#include "utils/dsn_store.h"

#include <thread>

#include <gmock/gmock.h>

#include "fake_odbc_installer.h"
#include "registry_values.h"
#include "support/environment.h"
#include "support/leaks.h"

namespace qv {
namespace {

using testing::ElementsAre;
using testing::Optional;

// The value lands in the subkey named after the data source, below ODBC.INI of the given root.
void define(HKEY root, const std::string& data_source, const char* key, const std::string& value) {
    test::set_registry_text(root, R"(Software\ODBC\ODBC.INI\)" + data_source, key, value);
}

class DataSources : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(installer);
        test::use_private_registry();
    }

    // Held for the whole test, so the library stays loaded between the short-lived stores; it is
    // acquired before SetUp runs.
    Ref<OdbcConfig> installer = odbc_config_acquire();
};

TEST_F(DataSources, OfTheUserHideThoseOfTheSystemAndAreReadWhole) {
    const std::string long_value(3000, 'v');
    define(HKEY_CURRENT_USER, "both", "Empty", "");
    define(HKEY_CURRENT_USER, "both", "Long", long_value);
    define(HKEY_CURRENT_USER, "both", "UID", "user");
    define(HKEY_LOCAL_MACHINE, "both", "UID", "system");
    installer->set_mode(odbc_config_mode::system);

    // The user's section wins although the installer was set to the system's. It is not merged
    // with the other one, its empty value is left out, and the installer's mode is as it was.
    EXPECT_EQ(DsnStore{}.get_section("both"), (ProfileSection{"both", {{"Long", long_value}, {"UID", "user"}}}));
    EXPECT_EQ(installer->mode(), odbc_config_mode::system);
}

TEST_F(DataSources, AreMissingWithoutAKeyAValueOrMemory) {
    define(HKEY_CURRENT_USER, "blank", "UID", "");
    define(HKEY_CURRENT_USER, "good", "UID", "dba");
    EXPECT_EQ(DsnStore{}.get_section("unknown"), std::nullopt);
    // A section whose values are all empty counts as missing.
    EXPECT_EQ(DsnStore{}.get_section("blank"), std::nullopt);
    for (const int passing : {0, 1}) {
        const test::FailingAllocation failure{qv_checked_state, passing};
        EXPECT_EQ(DsnStore{}.get_section("good"), std::nullopt);
        // The mode has to be restored on the paths that fail for want of memory too.
        EXPECT_EQ(installer->mode(), odbc_config_mode::both);
    }
}

TEST_F(DataSources, AreListed) {
    // Without the list's key the answer is no list, not an empty one.
    EXPECT_EQ(DsnStore{}.section_names(), std::nullopt);
    for (const char* name : {"a", "b"}) define(HKEY_CURRENT_USER, "ODBC Data Sources", name, "Tarnwell 10");
    EXPECT_THAT(DsnStore{}.section_names(), Optional(ElementsAre("a", "b")));
}

// Stands outside the fixture, whose reference would keep the library loaded.
TEST(OdbcInstaller, StaysLoadedUntilItsLastUserIsDone) {
    const test::LeakCheck leaks{&qv_checked_state};
    ASSERT_TRUE(odbc_config_load());
    {
        DsnStore store;
        // Gives back the use taken by odbc_config_load; the store's own use keeps the library
        // until the block ends.
        odbc_config_unload();
        EXPECT_NE(GetModuleHandleA("odbccp32.dll"), nullptr);
        EXPECT_TRUE(store.open_ro());
    }
    EXPECT_EQ(GetModuleHandleA("odbccp32.dll"), nullptr);
}

class FakedDataSources : public testing::Test, public test::FakeOdbcInstaller {
protected:
    void SetUp() override {
        test::use_private_registry();
        install();
    }

    // Runs after each test of this fixture, so the failing operations are held to it as well.
    void TearDown() override { EXPECT_EQ(mode, odbc_config_mode::both) << "the mode is always put back"; }

    static void add_source(HKEY root, const std::string& name, const Values& values) {
        // Creates the source's key in the registry, while its values go into the map of the fake
        // installer.
        define(root, name, "Driver", "");
        (root == HKEY_CURRENT_USER ? user : system)[name] = values;
    }
};

TEST_F(FakedDataSources, AreFoundForTheSystemTooAndTheStoreStaysWithWhatItFound) {
    add_source(HKEY_LOCAL_MACHINE, "machine", {{"UID", "a"}});
    add_source(HKEY_LOCAL_MACHINE, "both", {{"UID", "system"}});
    add_source(HKEY_CURRENT_USER, "both", {{"UID", "user"}});

    EXPECT_EQ(DsnStore{}.get_section("both"), (ProfileSection{"both", {{"UID", "user"}}}));
    DsnStore store;
    EXPECT_EQ(store.get_section("machine"), (ProfileSection{"machine", {{"UID", "a"}}}));
    // The same name gave the user's section two checks earlier. This store has since found
    // "machine" among the system's sources and goes on reading there.
    EXPECT_EQ(store.get_section("both"), (ProfileSection{"both", {{"UID", "system"}}}));
}

TEST_F(FakedDataSources, AreReadWholeWhereTheInstallerCuts) {
    // The sizes lie closely around 1024 and then far beyond it. One text serves as key and value,
    // so that names and values are both cut.
    for (const size_t size : {1020, 1021, 1022, 1023, 1024, 100'000}) {
        const std::string text(size, 'x');
        add_source(HKEY_CURRENT_USER, "long", {{text, text}});
        EXPECT_EQ(DsnStore{}.get_section("long"), (ProfileSection{"long", {{text, text}}})) << size;
    }
}

TEST_F(FakedDataSources, AreEachReadInTheirOwnModeWhenThreadsReadTogether) {
    add_source(HKEY_CURRENT_USER, "user", {{"UID", "a"}});
    add_source(HKEY_LOCAL_MACHINE, "machine", {{"UID", "b"}});
    const auto read_often = [](const char* name) {
        DsnStore store;
        for (int round = 0; round < 2000; ++round) ASSERT_TRUE(store.get_section(name));
    };
    // Both threads share the installer's one mode, so a read that lost its mode midway would miss
    // its section. The thread is joined at the end of the test, before TearDown looks at the mode.
    const std::jthread other{read_often, "user"};
    read_often("machine");
}

TEST_F(FakedDataSources, AreWrittenReplacedAndRemoved) {
    DsnStore store{"odbc.ini", odbc_config_mode::system};
    ASSERT_TRUE(store.put_section({"s", {{"Driver", ""}, {"Old", "1"}}}));
    EXPECT_EQ(drivers["s"], "Tarnwell 10");

    // Replaces the whole section, so Old is gone. The driver's key is recognized in any case and
    // kept apart from the values, and the blank value is not stored.
    ASSERT_TRUE(store.put_section({"s", {{"driver", "X"}, {"UID", "dba"}, {"Blank", ""}}}));
    EXPECT_EQ(drivers["s"], "X");
    EXPECT_EQ(system["s"], (Values{{"UID", "dba"}}));
    EXPECT_TRUE(user.empty());

    EXPECT_TRUE(store.remove_section("s"));
    EXPECT_TRUE(system.empty());
}

TEST_F(FakedDataSources, ReportEveryChangeThatDidNotTake) {
    DsnStore store{"odbc.ini", odbc_config_mode::user};
    // With nothing but a blank value there would be no section to read back, so the write counts
    // as failed.
    EXPECT_FALSE(store.put_section({"unreadable", {{"Blank", ""}}}));
    // The first name refuses the section itself, the second a single value in it.
    for (const char* name : {"s", "PWD"}) {
        refused = name;
        EXPECT_FALSE(store.put_section({"s", {{"UID", "dba"}, {"PWD", "sql"}}})) << name;
    }
    keeps_removed = true;
    EXPECT_FALSE(store.remove_section("s"));
}

TEST_F(FakedDataSources, AreUnavailableWhenTheInstallerLacksAnEntry) {
    missing_entry = "SQLGetConfigMode";
    const test::LeakCheck leaks{&qv_checked_state};
    EXPECT_FALSE(odbc_config_load());
    // A store can still be made without the installer; it then answers that it has nothing.
    DsnStore store;
    EXPECT_FALSE(store.open_ro());
    EXPECT_EQ(store.get_section("any"), std::nullopt);
}

}  // namespace
}  // namespace qv
