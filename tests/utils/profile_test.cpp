#include <sys/utime.h>

#include <gmock/gmock.h>

#include "registry_values.h"
#include "support/environment.h"
#include "support/message_boxes.h"
#include "utils/profile_file.h"
#include "utils/profile_text.h"

namespace qv {
namespace {

using namespace std::string_literals;
using test::read_file;
using test::write_file;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Optional;

// "[ODBC]\r\nUID=dba"
const std::string scrambled = "\x00\x4E\x7C\xD1\x7A\x41\xB8\xBA\x4C\x97\x9E\xDA\x3D\x5E\xCF\x13\x59\x89\x2F\x58\x3F"s;

TEST(ProfileText, KeepsHeadersAndEntriesAndIgnoresTheRest) {
    const std::string text =
        "early=1\r\n [a] \r\nk = v = w \r\nk=\n\n=v\r = v\rno equals\n[\n[ b ]\n[x]=1\n[]\n[a]\nlast=1\0\nlost=1"s;
    EXPECT_THAT(profile_text_parse(text),
                ElementsAre(ProfileSection{"a", {{"k", "v = w"}, {"k", ""}}}, ProfileSection{" b ", {{"[x]", "1"}}},
                            ProfileSection{""}, ProfileSection{"a", {{"last", "1"}}}));
}

TEST(ProfileText, IsDescrambledOnlyWithTheRightMarkerAndLength) {
    EXPECT_EQ(profile_text_decode(scrambled), "[ODBC]\r\nUID=dba");
    EXPECT_EQ(profile_text_decode(scrambled + "x"), std::nullopt);
    EXPECT_EQ(profile_text_decode(scrambled + std::string(65536, 'x')), std::nullopt);
    EXPECT_EQ(profile_text_decode(scrambled.substr(0, scrambled.size() - 1)), std::nullopt);
    std::string wrong_marker = scrambled;
    wrong_marker[3] ^= 1;
    EXPECT_EQ(profile_text_decode(wrong_marker), std::nullopt);
}

TEST(ProfileSection, FindsAndReplacesTheFirstKeyIgnoringCase) {
    ProfileSection section{"s", {{"Key", "1"}, {"key", "2"}, {"bare", std::nullopt}}};
    EXPECT_STREQ(profile_section_get(section, "KEY"), "1");
    EXPECT_EQ(profile_section_get(section, "bare"), nullptr);
    EXPECT_EQ(profile_section_get(section, "other"), nullptr);
    profile_section_set(section, "KEY", "3");
    profile_section_set(section, "new", "4");
    EXPECT_EQ(section, (ProfileSection{"s", {{"Key", "3"}, {"key", "2"}, {"bare", std::nullopt}, {"new", "4"}}}));
}

TEST(ProfileFile, MovesWhatIsPutToTheEndAndDropsTheOldest) {
    write_file("p.ini", "[a]\nk=1\n[b]\nk=2\n[A]\nk=3\n[c]\nk=4\n");
    ProfileFile file{"p.ini", {.max_sections = 3}};
    ASSERT_TRUE(file.open_rw());
    EXPECT_EQ(file.get_section("A"), (ProfileSection{"a", {{"k", "1"}}}));

    EXPECT_TRUE(file.put_section({"a", {{"x", "y"}, {"z", ""}}}));
    EXPECT_THAT(file.section_names(), Optional(ElementsAre("b", "c", "a")));
    EXPECT_TRUE(file.put_section({"d"}));
    EXPECT_TRUE(file.remove_section("C"));
    file.close();
    EXPECT_EQ(read_file("p.ini"), "[a]\r\nx=y\r\nz=\r\n\r\n[d]\r\n\r\n");
    EXPECT_EQ(file.get_section("a"), std::nullopt);
}

TEST(ProfileFile, IsLeftAloneByARefusedChange) {
    const std::string text = "; comment\n[a]\nk=1\n";
    write_file("p.ini", text);
    ProfileFile file{"p.ini"};
    EXPECT_FALSE(file.put_section({"b"}));
    ASSERT_TRUE(file.open_ro());
    EXPECT_FALSE(file.put_section({"b"}));
    EXPECT_FALSE(file.remove_section("a"));

    ASSERT_TRUE(file.open_rw());
    EXPECT_FALSE(file.remove_section("b"));
    EXPECT_FALSE(file.put_section({"x]\n[forged"}));
    EXPECT_FALSE(file.put_section({"a", {{"k\r", "v"}}}));
    EXPECT_FALSE(file.put_section({"a", {{"k", "v\n[forged]"}}}));
    EXPECT_THAT(file.section_names(), Optional(ElementsAre("a")));
    file.close();
    EXPECT_EQ(read_file("p.ini"), text);
}

TEST(ProfileFile, FollowsAndKeepsTheChangesOfOthers) {
    ProfileFile file{"p.ini"};
    EXPECT_FALSE(file.open_ro());
    ASSERT_TRUE(file.open_rw());
    ASSERT_TRUE(file.put_section({"a"}));

    write_file("p.ini", "[b]\r\n\r\n");
    _utimbuf long_ago{.actime = 1'000'000'000, .modtime = 1'000'000'000};
    ASSERT_EQ(_utime("p.ini", &long_ago), 0);
    EXPECT_THAT(file.section_names(), Optional(ElementsAre("b"))) << "same size, other time";

    write_file("p.ini", "[b]\n[c]\n");
    ASSERT_EQ(_utime("p.ini", &long_ago), 0);
    ASSERT_TRUE(file.put_section({"d"}));
    EXPECT_THAT(file.section_names(), Optional(ElementsAre("b", "c", "d"))) << "same time, other size";

    const std::string longer(100, 'x');
    write_file("p.ini", longer);
    file.close();
    EXPECT_EQ(read_file("p.ini"), longer);
}

TEST(ProfileFile, ReportsAFailedCutOrWrite) {
    write_file("p.ini", "[a]\n");
    ProfileFile file{"p.ini"};
    ASSERT_TRUE(file.open_rw());

    BOOL(WINAPI * refuse_cut)(HANDLE) = [](HANDLE) { return FALSE; };
    void* real_cut = test::replace_import(nullptr, "SetEndOfFile", reinterpret_cast<void*>(refuse_cut));
    EXPECT_FALSE(file.put_section({"b"}));
    EXPECT_THAT(file.section_names(), Optional(ElementsAre("a")));
    test::replace_import(nullptr, "SetEndOfFile", real_cut);

    int (*full_disk)(int, const void*, unsigned) = [](int, const void*, unsigned) { return 0; };
    void* real_write = test::replace_import(nullptr, "_write", reinterpret_cast<void*>(full_disk));
    const bool written = file.put_section({"b"});
    test::replace_import(nullptr, "_write", real_write);
    EXPECT_FALSE(written);
    EXPECT_EQ(file.get_section("b"), std::nullopt);
}

TEST(ProfileFile, ReadsScrambledFilesAndSurvivesUnusableOnes) {
    ProfileFile file{"p.ini"};
    write_file("p.ini", scrambled);
    ASSERT_TRUE(file.open_ro());
    EXPECT_EQ(file.get_section("odbc"), (ProfileSection{"ODBC", {{"UID", "dba"}}}));

    for (const std::string& contents : {""s, scrambled.substr(0, 9), "\0[a]\n"s}) {
        write_file("p.ini", contents);
        EXPECT_THAT(file.section_names(), Optional(IsEmpty()));
    }
    write_file("p.ini", "[a]\n");
    ASSERT_TRUE(file_truncate(file_open("p.ini", file_mode::write), int64_t{5} << 30));
    EXPECT_THAT(file.section_names(), Optional(IsEmpty()));
}

TEST(ProfileFile, IsLocatedWhereItExistsOrElseInTheApplicationData) {
    const std::string name = test::unique_name("profile") + ".ini";
    const std::string in_app_data = *app_data_product_dir(name, app_data_scope::all_users);
    const auto located = [](const std::string& wanted) {
        return ProfileFile{wanted, {.locate = true, .folder = app_data_scope::all_users}}.path();
    };
    EXPECT_EQ(located("C:\\missing.ini"), "C:\\missing.ini");
    EXPECT_EQ(located(name), in_app_data);

    ASSERT_TRUE(file_mkdir("on_path"));
    test::set_environment("PATH", "on_path");
    for (const std::string& better : {"on_path\\" + name, in_app_data, name}) {
        write_file(better, "");
        EXPECT_EQ(located(name), better);
    }
    std::remove(in_app_data.c_str());
}

TEST(ProfileFile, AsADataSourceIsLocatedInTheDefaultDirectory) {
    test::use_private_registry();
    const ProfileFileOptions data_source{.locate = true, .file_data_source = true};
    EXPECT_EQ(ProfileFile("a.dsn", data_source).path(), module_dir_exe() + "a.dsn");
    test::set_registry_text(HKEY_LOCAL_MACHINE, R"(Software\ODBC\ODBC.INI\ODBC File DSN)", "DefaultDSNDir", "C:\\dsn");
    EXPECT_EQ(ProfileFile("a.dsn", data_source).path(), "C:\\dsn\\a.dsn");
    EXPECT_EQ(ProfileFile("a.dsn", {.locate = true}).path(), module_dir_exe() + "a.dsn");
}

}  // namespace
}  // namespace qv
