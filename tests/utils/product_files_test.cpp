#include "utils/product_files.h"

#include <filesystem>

#include <gmock/gmock.h>

#include "registry_values.h"
#include "support/environment.h"
#include "utils/etc/collation_storage.h"
#include "utils/etc/locale_cache.h"
#include "utils/os/environment.h"
#include "utils/os/file.h"
#include "utils/path.h"

namespace qv {
namespace {

using test::set_environment;

void create(const std::string& path) {
    if (!path_dir_part(path).empty()) std::filesystem::create_directories(path_dir_part(path));
    test::write_file(path, "x");
}

TEST(Path, SplitsAtTheLastSeparatorAndDot) {
    struct Case {
        std::string_view path, directory, base, extension;
    };
    for (const Case& c : {Case{R"(C:\a/b.tar.gz)", R"(C:\a/)", "b.tar", ".gz"}, Case{R"(a.d\b)", R"(a.d\)", "b", ""},
                          Case{"C:b.db", "C:", "b", ".db"}, Case{"b", "", "b", ""}, Case{"", "", "", ""}}) {
        EXPECT_EQ(path_dir_part(c.path), c.directory);
        EXPECT_EQ(path_base_name(c.path), c.base);
        EXPECT_EQ(path_extension(c.path), c.extension);
    }
    EXPECT_EQ(path_file_name(R"(a\b/c)", path_separators::native), "b/c");
}

TEST(Path, EndsInExactlyOneAddedBackslash) {
    EXPECT_EQ(path_add_separator("a"), "a\\");
    EXPECT_EQ(path_add_separator("a\\"), "a\\");
    EXPECT_EQ(path_add_separator("C:"), "C:\\");
    EXPECT_EQ(path_add_separator(""), "\\");
}

TEST(Path, IsAbsoluteWithARootOrADrive) {
    for (const char* path : {"\\a", "/a", "C:\\a", "C:a"}) EXPECT_TRUE(path_is_absolute(path)) << path;
    for (const char* path : {"name", "\\", ""}) EXPECT_FALSE(path_is_absolute(path)) << path;
}

TEST(Path, FollowsTheAnsiCodePageUnlessGivenACollation) {
    set_environment("TWCHARSET", "utf8");
    EXPECT_EQ(path_dir_part("C:\\caf\xE9\\x"), "C:\\caf\xE9\\");

    set_environment("TWCHARSET", "cp932");
    LocaleCache locale;
    EXPECT_EQ(path_base_name("a\\\x95\\.db", &*CollationStorage{&locale}), "\x95\\");
}

TEST(Path, DoesNotTakeATrailByteForASeparator) {
    if (!test::in_locale("ja_JP.UTF-8")) return;
    EXPECT_EQ(path_file_name("a\\\x95\\b"), "\x95\\b");
    EXPECT_EQ(path_add_separator("\x95\\"), "\x95\\\\");
    EXPECT_EQ(path_file_name("a\\\x95"), "\x95");
}

class ProductFiles : public testing::Test {
protected:
    void SetUp() override { test::use_private_registry(); }

    static void install_at(const std::string& location) {
        test::set_registry_text(HKEY_LOCAL_MACHINE, test::product_key, "Location", location);
    }
};

TEST_F(ProductFiles, AreSearchedInOrder) {
    install_at("installed");
    set_environment("BRAKKEN", "vendor");
    set_environment("PATH", "nowhere;;\"path one\";two\\");
    set_environment("TWDIR", "twdir");
    set_environment("TARNEL10", "tarnel");
    const std::string name = test::unique_name("file") + ".sql";
    const std::string places[] = {
        module_dir_exe() + name,
        name,
        "vendor\\dll\\" + name,
        module_dir_exe() + "..\\scripts\\" + name,
        "installed\\scripts\\" + name,
        *windows_directory() + "\\" + name,
        *system_directory() + "\\" + name,
        "path one\\" + name,
        "two\\" + name,
        "twdir\\scripts\\" + name,
    };
    for (const std::string& place : places) create(place);
    create("tarnel\\scripts\\" + name);

    for (const std::string& place : places) {
        EXPECT_EQ(product_file_find(name, vendor_directory::search), place);
        std::remove(place.c_str());
    }
    create("vendor\\dll\\" + name);
    EXPECT_EQ(product_file_find(name), std::nullopt);
    set_environment("TWDIR", "");
    EXPECT_EQ(product_file_find(name), "tarnel\\scripts\\" + name);
}

TEST_F(ProductFiles, HaveASubfolderByTheirExactExtension) {
    EXPECT_EQ(product_subdir_for("a.b.jar"), "java\\");
    EXPECT_EQ(product_subdir_for("a.uct"), "charsets\\unicode\\");
    for (const char* name : {"a.SQL", "a.sql\\b", "a.dll"}) EXPECT_EQ(product_subdir_for(name), "x64\\");
}

TEST_F(ProductFiles, AreNotFoundUnderAPathThatIsTooLong) {
    create("f");
    std::string directory = ".";
    while (directory.size() + sizeof "\\f" <= max_path_length - 2) directory += "\\.";
    EXPECT_EQ(product_file_find("sub\\..\\" + directory + "\\f"), std::nullopt);
    EXPECT_EQ(product_file_find(directory + "\\f"), directory + "\\f");
}

TEST_F(ProductFiles, AreWrittenInTheInstallationOrElseBesideTheProgram) {
    install_at("installed");
    EXPECT_EQ(odbc_ini_path("a.ini"), module_dir_exe() + "a.ini");
    create("installed\\x64\\other");
    EXPECT_EQ(odbc_ini_path("a.ini"), "installed\\x64\\a.ini");
}

TEST_F(ProductFiles, PlaceOdbcIniByTheEnvironment) {
    set_environment("HOME", "");
    EXPECT_EQ(odbc_ini_path("odbc.ini"), "");
    const std::pair<const char*, const char*> rising_precedence[] = {{"HOME", "HOME\\odbc.ini"},
                                                                     {"ODBCHOME", "ODBCHOME\\odbc.ini"},
                                                                     {"ODBC_INI", "ODBC_INI"},
                                                                     {"ODBCINI", "ODBCINI"}};
    for (const auto& [variable, expected] : rising_precedence) {
        set_environment(variable, variable);
        EXPECT_EQ(odbc_ini_path("odbc.ini"), expected);
    }
}

TEST(ApplicationData, HasAProductFolderInEachScope) {
    const std::string name = test::unique_name("file");
    const std::string path = *user_app_data_path() + "\\Tarnwell 10\\" + name;
    EXPECT_EQ(app_data_file_find(name, app_data_scope::current_user), std::nullopt);
    EXPECT_EQ(app_data_product_dir(name, app_data_scope::current_user), path);
    test::write_file(path, "x");
    EXPECT_EQ(app_data_file_find(name, app_data_scope::current_user), path);
    EXPECT_EQ(app_data_file_find(name, app_data_scope::all_users), std::nullopt);
    std::remove(path.c_str());
    EXPECT_EQ(app_data_product_dir(std::string(max_path_length, 'x'), app_data_scope::current_user), std::nullopt);
}

TEST(Directory, IsEnsuredOnlyWhereNoFileIsInTheWay) {
    EXPECT_FALSE(dir_writable("new"));
    EXPECT_TRUE(dir_ensure("new"));
    EXPECT_TRUE(dir_ensure("new"));
    EXPECT_TRUE(dir_writable("new/"));
    create("file");
    EXPECT_FALSE(dir_ensure("file"));
    EXPECT_FALSE(dir_ensure("no\\parent"));
}

}  // namespace
}  // namespace qv
