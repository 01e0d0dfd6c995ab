#include <windows.h>

#include <set>

#include "utils/etc/byte_tables.h"
#include "utils/etc/charset_support.h"
#include "utils/etc/collation_info.h"
#include "utils/etc/language.h"

namespace qv::test {
namespace {

ptrdiff_t row_of(const CharsetInfo* row) {
    return row != nullptr ? row - charset_table().data() : -1;
}

TEST(CharsetTable, NamesFindTheFirstRowWhateverTheirCaseAndSeparators) {
    const std::pair<const char*, ptrdiff_t> cases[]{
        {"latin-1", 1}, {" iso 8859_1-", 1}, {"utf8", 54},        {"646", 0},  {"windows-20127", 0}, {"IBM950", 25},
        {"sjis", 6},    {"cp874", 23},       {"iso-8859-15", 17}, {"utf", -1}, {"utf88", -1},        {"", -1},
        {"-", -1},
    };
    for (const auto& [name, row] : cases) EXPECT_EQ(row_of(charset_by_name(name)), row) << name;
}

TEST(CharsetTable, AnAliasBelongsToTheStandardsWhoseNameItIs) {
    EXPECT_EQ(row_of(charset_by_name("sjis", naming_standard::product)), 7);
    EXPECT_EQ(row_of(charset_by_name("sjis", naming_standard::other)), 6);
    EXPECT_TRUE(charset_has_alias(charset("cp850"), "cp850", naming_standard::java));
    EXPECT_FALSE(charset_has_alias(charset("cp850"), "cp850", {naming_standard::icu, naming_standard::other}));
}

TEST(CharsetTable, CodePagesFindTheFirstRow) {
    const std::pair<int32_t, ptrdiff_t> cases[]{{932, 6}, {874, 23}, {65001, 54}, {1361, -1}};
    for (const auto& [code_page, row] : cases) EXPECT_EQ(row_of(charset_by_codepage(code_page)), row) << code_page;
}

TEST(CharsetTable, RowsAreConsistent) {
    std::set<size_t> indexes;
    size_t alias_count = 0;
    for (const CharsetInfo& row : charset_table()) {
        SCOPED_TRACE(row.names.primary);
        indexes.insert(row.index);
        alias_count += 1 + std::count(row.aliases.begin(), row.aliases.end(), ' ');
        EXPECT_TRUE(charset_has_alias(row, row.names.primary, naming_standard::primary));
        EXPECT_TRUE(charset_has_alias(row, row.names.icu, naming_standard::icu));
        EXPECT_EQ(row.byte_table != nullptr, row.is_single_byte());
        EXPECT_EQ(row.table_block == nullptr, row.is_utf16());
    }
    EXPECT_EQ(indexes.size(), charset_table_count);
    EXPECT_EQ(*indexes.rbegin(), charset_table_count - 1);
    EXPECT_EQ(alias_count, 430U);
}

TEST(CharsetTable, CaseAndClassesFollowTheRepertoire) {
    struct Case {
        const char* charset;
        uint8_t byte, lower, upper, classes;
    };
    const Case cases[]{
        {"cp1252", 0xE9, 0xE9, 0xC9, char_class::alpha},
        {"cp1252", 0xFF, 0xFF, 0x9F, char_class::alpha},
        {"iso_1", 0xFF, 0xFF, 0xFF, char_class::alpha},
        {"cp1252", 0xD7, 0xD7, 0xD7, 0},
        {"koi8", 0xF6, 0xD6, 0xF6, char_class::alpha},
        {"tis620", 0xF1, 0xF1, 0xF1, char_class::digit},
        {"ascii", 'Q', 'q', 'Q', char_class::alpha},
        {"ascii", '\t', '\t', '\t', char_class::space},
        {"cp932", 0x83, 0x83, 0x83, 1},
        {"cp932", 0xB1, 0xB1, 0xB1, char_class::alpha},
        {"eucjis", 0x8F, 0x8F, 0x8F, 2},
        {"utf8", 0xC1, 0xC1, 0xC1, 0},
        {"utf8", 0xF4, 0xF4, 0xF4, 3},
    };
    for (const Case& row : cases) {
        const TableBlock& block = *charset(row.charset).table_block;
        EXPECT_EQ(std::tuple(block.lower[row.byte], block.upper[row.byte], block.classes[row.byte]),
                  std::tuple(row.lower, row.upper, row.classes))
            << row.charset << ' ' << +row.byte;
    }
}

TEST(CharsetTable, ByteTablesAgreeWithTheSystemsCodePages) {
    for (const char* name : {"iso_1", "iso88592", "iso88595", "iso88599", "iso15", "cp850", "cp866", "cp1250", "cp1251",
                             "cp1252", "cp1254", "cp1256", "cp1258"}) {
        EXPECT_EQ(codepage_utf16_table(charset(name)), *charset(name).byte_table) << name;
    }
    EXPECT_EQ(codepage_utf16_table(charset("koi8")), std::nullopt);
}

TEST(CharsetTable, LeadBytesAgreeWithTheSystemsCodePages) {
    for (const char* name : {"cp932", "gbk", "cp949", "big5"}) {
        const CharsetInfo& row = charset(name);
        for (unsigned byte = 0; byte < byte_value_count; ++byte) {
            EXPECT_EQ(row.table_block->trail_count(byte), IsDBCSLeadByteEx(row.code_page, byte) ? 1U : 0U)
                << name << ' ' << byte;
        }
    }
}

TEST_F(WithIcu, EveryByteTableAgreesWithIcu) {
    constexpr char16_t substitute_control = 0x1A;
    for (const CharsetInfo& row : charset_table()) {
        if (!row.is_single_byte()) continue;
        auto characters = icu_utf16_table(cache.icu(), row);
        ASSERT_TRUE(characters) << row.names.primary;
        std::replace(characters->begin(), characters->end(), substitute_control, u'\uFFFD');
        EXPECT_EQ(*characters, *row.byte_table) << row.names.primary;
    }
}

TEST_F(WithIcu, ACharsetWithoutAByteTableGetsOneFromItsCodePageOrElseFromIcu) {
    for (const char* name : {"cp1251", "koi8"}) {
        CharsetInfo row = charset(name);
        row.byte_table = nullptr;
        if (row.code_page != CharsetInfo::no_code_page) row.names.icu = {};
        EXPECT_EQ(utf16_table_fill(cache.icu(), row), *charset(name).byte_table) << name;
    }
}

TEST(LanguageTable, FindsRowsByNameAndIdentifier) {
    for (const char* name : {"ENGLISH", "us_english", "En"}) EXPECT_EQ(language_by_name(name), &english_language());
    EXPECT_EQ(language_by_name(""), nullptr);
    EXPECT_EQ(language_by_name("us-english"), nullptr);
    EXPECT_EQ(language_by_langid(0x0406), language_by_index(8));
    EXPECT_EQ(language_by_langid(0x0C0A), nullptr);
    EXPECT_EQ(language_by_index(25)->code, "th");
    EXPECT_EQ(language_by_index(26), nullptr);
}

TEST(CollationTable, FindsTheDefaultOfACharsetAndLanguage) {
    const std::array<const char*, 3> cases[]{
        {"cp1252", "de", "1252LATIN1"}, {"cp1252", "es", "1252SPA"}, {"cp1252", "fi", "1252SWEFIN"},
        {"cp1250", "pl", "1250POL"},    {"utf8", "th", "UTF8BIN"},   {"Shift_JIS", "", "SJIS2"},
        {"eucjis", "ja", "EUC_JAPAN"},  {"cp1252", "ru", "none"},    {"euccns", "", "none"},
    };
    for (const auto& [charset_name, language, expected] : cases) {
        const CollationInfo* found = collation_for_charset(&charset(charset_name), language_by_name(language));
        EXPECT_EQ(found, collation_by_name(expected)) << expected;
    }
    EXPECT_EQ(collation_for_charset(nullptr, nullptr), nullptr);
    EXPECT_EQ(collation_by_name("utf8bin"), &collation_table()[61]);
}

TEST(CollationTable, OnlyTheIcuCollationLacksACharsetAndItIsNoDefault) {
    for (const CollationInfo& row : collation_table()) {
        EXPECT_EQ(row.charset() == nullptr, row.kind == collation_kind::icu) << row.name;
        EXPECT_EQ(row.default_for & ~(row.kind == collation_kind::icu ? 0 : row.languages), 0U) << row.name;
    }
}

}  // namespace
}  // namespace qv::test
