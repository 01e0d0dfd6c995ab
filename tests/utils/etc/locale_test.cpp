#include <windows.h>

#include <thread>
#include <vector>

#include "support/message_boxes.h"
#include "utils/etc/charset_support.h"
#include "utils/etc/ctype_table.h"
#include "utils/etc/locale_detect.h"

namespace qv::test {
namespace {

constexpr auto from_environment = locale_source::environment;

TEST(LocaleDetection, TheEnvironmentGoesBeforeTheSystemEvenWhenItNamesNothing) {
    if (!in_locale("ru_RU.UTF-8")) return;
    EXPECT_EQ(&charset_detect(from_environment), &charset("cp1251"));
    EXPECT_EQ(language_detect(from_environment).code, "ru");

    set_environment("TWCHARSET", "utf8");
    set_environment("TWLANG", "German");
    const LocaleCache cache;
    EXPECT_EQ(&cache.client_charset(), &charset("utf8"));
    EXPECT_EQ(&cache.os_charset(), &charset("cp1251"));
    EXPECT_EQ(cache.client_language().code, "de");
    EXPECT_EQ(language_detect(locale_source::system).code, "ru");

    set_environment("TWCHARSET", "nonesuch");
    set_environment("TWLANG", "nonesuch");
    EXPECT_EQ(&charset_detect(from_environment), &charset("cp1252"));
    EXPECT_EQ(language_detect(from_environment).code, "en");
}

TEST(LocaleDetection, TheRegistrysLanguageGoesBetweenTheEnvironmentsAndTheSystems) {
    use_private_registry();
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, R"(Software\Brakken\Tarnwell\10.0)", "Language", REG_SZ, "pl", 3),
              ERROR_SUCCESS);
    EXPECT_EQ(language_detect(from_environment).code, "pl");
    set_environment("TWLANG", "fr");
    EXPECT_EQ(language_detect(from_environment).code, "fr");
}

int WINAPI decode_with_supplement(UINT, DWORD, const char*, int, wchar_t* out, int) {
    *out = L'\u79D4';
    return 1;
}

TEST(LocaleDetection, CodePage950IsProbedForTheHongKongSupplement) {
    if (!in_locale("zh_TW.UTF-8")) return;
    EXPECT_EQ(language_detect(from_environment).name, "tchinese");
    EXPECT_EQ(charset_detect(from_environment).names.primary, "Big5");

    void* real = replace_import(nullptr, "MultiByteToWideChar", reinterpret_cast<void*>(decode_with_supplement));
    const CharsetInfo& detected = charset_detect(locale_source::system);
    replace_import(nullptr, "MultiByteToWideChar", real);
    EXPECT_EQ(detected.names.primary, "Big5-HKSCS");
}

TEST(LocaleDetection, TheDefaultCollationFallsBackToEnglishAndThenToWindows1252) {
    const std::array<const char*, 3> cases[]{
        {"cp1252", "spanish", "1252SPA"}, {"cp1250", "spanish", "1250LATIN2"}, {"koi8", "spanish", "1252LATIN1"}};
    for (const auto& [charset_name, language, expected] : cases) {
        set_environment("TWCHARSET", charset_name);
        set_environment("TWLANG", language);
        EXPECT_EQ(locale_default_collation().name, expected);
    }
}

TEST(CtypeTable, MapsTheLettersOfASingleByteCodePage) {
    CtypeTable table;
    table.load();
    EXPECT_EQ(table.upper('\xE9'), '\xC9');
    EXPECT_EQ(table.lower('Q'), 'q');
    EXPECT_EQ(table.upper('7'), '\0');
    EXPECT_FALSE(table.has_lead_bytes());
}

TEST(CtypeTable, KnowsTheLeadBytesOfADoubleByteCodePage) {
    if (!in_locale("ja_JP.UTF-8")) return;
    CtypeTable table;
    table.load();
    EXPECT_TRUE(table.has_lead_bytes());
    EXPECT_EQ(table.char_length('\x83'), 2U);
    EXPECT_EQ(table.char_length('\xB1'), 1U);
}

TEST_F(WithoutIcu, OnlySingleByteCharsetsHaveTables) {
    const Utf16Table& ascii = *cache.utf16_table(cache.ascii_charset());
    EXPECT_EQ(ascii[0x7F], 0x7F);
    EXPECT_EQ(ascii[0x80], 0xFFFD);
    EXPECT_EQ(cache.utf16_table(charset("cp932")), nullptr);
    EXPECT_EQ(cache.translation_table_get(charset("cp932"), charset("cp1252")), nullptr);
    EXPECT_EQ(cache.translation_table_get(charset("cp1252"), charset("cp1252")), nullptr);
}

TEST(LocaleCache, SurvivesFailedAllocationsAndFreesItsTables) {
    const LeakCheck leaks{&qv_checked_state};
    LocaleCache cache;
    {
        const FailingAllocation failing{qv_checked_state};
        EXPECT_EQ(cache.utf16_table(charset("koi8")), nullptr);
    }
    {
        const FailingAllocation failing{qv_checked_state};
        EXPECT_EQ(cache.translation_table_get(charset("cp850"), charset("cp1252")), nullptr);
    }
    EXPECT_EQ(cache.utf16_table(charset("koi8")), nullptr);
    EXPECT_NE(cache.utf16_table(charset("cp850")), nullptr);
    EXPECT_NE(cache.translation_table_get(charset("cp850"), charset("cp1252")), nullptr);
    EXPECT_NE(cache.translation_table_get(charset("cp437"), charset("cp1252")), nullptr);
}

TEST_F(WithoutIcu, ThreadsShareOneTableForEachCharsetAndPair) {
    std::array<std::vector<const void*>, 4> seen;
    std::vector<std::thread> threads;
    for (auto& tables : seen) {
        threads.emplace_back([&] {
            for (const CharsetInfo& row : charset_table()) {
                tables.push_back(cache.utf16_table(row));
                tables.push_back(cache.translation_table_get(row, charset("cp1252")));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_THAT(seen, testing::Each(seen.front()));
}

}  // namespace
}  // namespace qv::test
