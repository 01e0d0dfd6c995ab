#include <vector>

#include "utils/etc/byte_tables.h"
#include "utils/etc/charset_support.h"

namespace qv::test {
namespace {

std::string u32(uint32_t value) {
    return {reinterpret_cast<const char*>(&value), sizeof value};
}

// Translates every upper byte of windows-1252 to '#' in IBM850, and nothing else.
struct TranslationFile {
    std::string information = "made for a test;version=2;";
    std::vector<std::string> names{"IBM850", "nonesuch", "cp1252"};
    uint32_t name_count = 3;
    uint32_t matrix_offset = 128;
    uint32_t cell = 0x4000'0100;

    [[nodiscard]] std::string bytes() const {
        std::string file = u32(matrix_offset) + static_cast<char>(information.size()) + information + u32(name_count);
        for (const std::string& name : names) file += static_cast<char>(name.size()) + name;
        file.resize(128 + 6 * sizeof cell);
        file += u32(cell);
        file.resize(256);
        return file + std::string(upper_half_size, '#');
    }
};

bool has_table(const std::string& file) {
    write_file("tarnel.cvf", file);
    return cvf_read_table(charset("cp850"), charset("cp1252")).has_value();
}

TEST_F(WithoutIcu, TheTranslationFileGoesBeforeTheCodePagesForThePairsThatItHas) {
    write_file("tarnel.cvf", TranslationFile{}.bytes());
    EXPECT_EQ(convert("cp850", "cp1252", "a\xE9"), Converted{"a#"});
    EXPECT_EQ(convert("cp1252", "cp850", "a\x82"), Converted{"a\xE9"});
    EXPECT_EQ(convert("cp437", "cp1252", "a\xE9"), Converted{"a\x82"});
}

TEST(TranslationFile, IsPassedOverWhenDamaged) {
    const TranslationFile damaged[]{
        {.information = "version=1;"},
        {.information = ""},
        {.names = {"IBM850", "", "cp1252"}},
        {.name_count = 2},
        {.name_count = UINT32_MAX},
        {.name_count = 0x8000'0003},
        {.matrix_offset = UINT32_MAX},
        {.cell = 0x100},
        {.cell = 0x4000'0101},
        {.cell = UINT32_MAX},
    };
    for (const TranslationFile& file : damaged) EXPECT_FALSE(has_table(file.bytes())) << &file - damaged;

    const std::string sound = TranslationFile{}.bytes();
    for (size_t size = 0; size <= sound.size(); ++size) {
        EXPECT_EQ(has_table(sound.substr(0, size)), size == sound.size()) << size;
    }
}

TEST_F(WithoutIcu, APairsTableOrItsLackIsRemembered) {
    const auto tables = [&] {
        return std::pair{cache.translation_table_get(charset("cp850"), charset("cp1252")),
                         cache.translation_table_get(charset("cp850"), charset("koi8"))};
    };
    const auto before = tables();
    EXPECT_EQ(before.second, nullptr);
    for (const char* source : {"cp1252", "koi8"}) {
        write_file("tarnel.cvf", TranslationFile{.names = {"IBM850", "nonesuch", source}}.bytes());
        EXPECT_EQ(tables(), before);
    }
    EXPECT_EQ((*before.first)[0xE9], 0x82);
}

TEST_F(WithoutIcu, CodePageTablesUseBestFitAndThenTheSubstituteControl) {
    EXPECT_EQ(convert("cp1251", "cp1252", "\xE9\x80"), Converted{"e\x88"});
    EXPECT_EQ(convert("cp850", "cp1252", "\xE9\x80"), Converted{"\x82\x1A"});
}

TEST_F(WithIcu, APairWithoutCodePagesGetsItsTableFromIcu) {
    ASSERT_NE(cache.translation_table_get(charset("cp1251"), charset("koi8")), nullptr);
    EXPECT_EQ(convert("cp1251", "koi8", "a\xF6\x80"), Converted{"a\xC6\x1A"});
}

}  // namespace
}  // namespace qv::test
