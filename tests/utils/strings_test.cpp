#include "utils/strings.h"

#include <array>

#include <gmock/gmock.h>

#include "support/environment.h"
#include "utils/number_text.h"
#include "utils/os/ansi_text.h"
#include "utils/value_words.h"

namespace qv {
namespace {

TEST(BoundedCopy, ReportsTheCutTheEndAndTheRoom) {
    struct Case {
        const char* source;
        size_t size;
        const char* copied;
        bool complete;
        ptrdiff_t end;
        size_t room;
    };
    for (const Case& c : {Case{"abc", 10, "abc", true, 3, 7}, Case{"abcde", 6, "abcde", true, 6, 0},
                          Case{"abcde", 5, "abcd", false, 5, 0}, Case{"a", 1, "", false, 1, 0},
                          Case{"", 0, "###########", false, 0, 0}, Case{nullptr, 4, "###########", false, 0, 4}}) {
        SCOPED_TRACE(c.size);
        char buffer[] = "###########";
        const CopyResult result = str_copy_bounded({buffer, c.size}, c.source);
        EXPECT_STREQ(buffer, c.copied);
        EXPECT_EQ(buffer[c.size], '#');
        EXPECT_EQ(result.complete, c.complete);
        EXPECT_EQ(result.rest.data() - buffer, c.end);
        EXPECT_EQ(result.rest.size(), c.room);
    }
}

TEST(BoundedCopy, AppendsUntilTheBufferIsFull) {
    std::array<char, 8> buffer{"ab"};
    EXPECT_TRUE(str_append_bounded_n(buffer, "cdXX", 2).complete);
    const CopyResult cut = str_append_bounded(buffer, "efghi");
    EXPECT_FALSE(cut.complete);
    EXPECT_FALSE(str_copy_bounded(cut.rest, "j").complete);
    EXPECT_STREQ(buffer.data(), "abcdefg");

    buffer.fill('x');
    EXPECT_FALSE(str_append_bounded(buffer, "y").complete);
    EXPECT_THAT(buffer, testing::Each('x'));
}

TEST(BoundedPrint, ReportsACutAndStillTerminates) {
    std::array<char, 6> buffer{};
    EXPECT_EQ(str_printf(buffer, "%s%d", "ab", 123), 5);
    EXPECT_EQ(str_printf(buffer, "%s%d", "xy", 1234), -1);
    EXPECT_STREQ(buffer.data(), "xy123");
}

TEST(NumberText, SignsOnlyDecimalsAndRefusesOtherRadixes) {
    EXPECT_EQ(int32_to_text(-255, 16).view(), "ffffff01");
    EXPECT_EQ(int32_to_text(-255).view(), "-255");
    EXPECT_EQ(int64_to_text(INT64_MIN).view(), "-9223372036854775808");
    EXPECT_EQ(int64_to_text(-1, 16).view(), "ffffffffffffffff");
    EXPECT_EQ(uint64_to_text(UINT64_MAX, 2).view(), std::string(64, '1'));
    EXPECT_EQ(uint32_to_text(35, 36).view(), "z");
    EXPECT_EQ(uint32_to_text(0).view(), "0");
    EXPECT_EQ(uint32_to_text(5, 1).view(), "");
    EXPECT_EQ(uint32_to_text(5, 37).view(), "");
}

TEST(AnsiText, FoldsTheLettersOfTheCodePage) {
    EXPECT_TRUE(equal_ignoring_case("CAF\xC9", "caf\xE9"));
    EXPECT_FALSE(equal_ignoring_case("[", "{"));
    EXPECT_LT(compare_ignoring_case("a", "B"), 0);
    EXPECT_LT(compare_ignoring_case("AB", "abc"), 0);
    EXPECT_GT(compare_ignoring_case("\xE9", "z"), 0);
    EXPECT_FALSE(starts_with_ignoring_case("o", "on"));
}

TEST(AnsiText, LeavesDoubleByteCharactersAlone) {
    if (!test::in_locale("ja_JP.UTF-8")) return;
    EXPECT_FALSE(
        equal_ignoring_case("\x83"
                            "A",
                            "\x83"
                            "a"));
    EXPECT_TRUE(
        equal_ignoring_case("\x83\x83"
                            "A",
                            "\x83\x83"
                            "a"));
    EXPECT_EQ(ansi_lower("X\x83YZ\x83"), "x\x83Yz\x83");
    EXPECT_EQ(ansi_char_length("\x83Y"), 2U);
    EXPECT_EQ(ansi_char_length("\x83"), 1U);
}

TEST(BoolWords, MatchWholeOrByPrefix) {
    for (const char* word : {"YES", "On", "1", "true", "y", "T"}) EXPECT_EQ(bool_word_parse(word), true) << word;
    for (const char* word : {"No", "OFF", "0", "false", "N", "f"}) EXPECT_EQ(bool_word_parse(word), false) << word;
    for (const char* word : {"yes!", "", "o", " on"}) EXPECT_EQ(bool_word_parse(word), std::nullopt) << word;
    EXPECT_EQ(bool_word_parse(nullptr), std::nullopt);
    EXPECT_EQ(bool_word_parse("yes!", word_match::prefix), true);
    EXPECT_EQ(bool_word_parse("nope", word_match::prefix), false);
    EXPECT_EQ(bool_word_parse("o", word_match::prefix), std::nullopt);
}

TEST(NumberParse, ReadsDigitsSuffixesAndPercentages) {
    constexpr NumberSyntax lenient{};
    constexpr NumberSyntax strict{.strict = true};
    constexpr NumberSyntax sizes{.suffixes = true, .strict = true};
    constexpr NumberSyntax shares{.total = 2000, .strict = true};
    struct Case {
        const char* text;
        NumberSyntax syntax;
        std::optional<uint64_t> value;
        std::string_view rest{};
    };
    const Case cases[] = {
        {"0x1F", strict, 31},
        {"0X1F", lenient, 0, "X1F"},
        {" \t7", strict, 7},
        {"7 ", strict, std::nullopt},
        {"", strict, 0},
        {nullptr, strict, 0},
        {"-1", strict, std::nullopt},
        {"12abc", strict, std::nullopt},
        {"12abc", lenient, 12, "abc"},
        {"4K", strict, std::nullopt},
        {"4K", sizes, 4096},
        {"0x10m", sizes, 16 << 20},
        {"5gb", sizes, uint64_t{5} << 30, "b"},
        {"18446744073709551617", strict, 1},
        {"50%", shares, 1000},
        {"100P", shares, 2000},
        {"101p", shares, std::nullopt},
        {"50%", lenient, 50, "%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "null");
        const auto number = number_parse(c.text, c.syntax);
        ASSERT_EQ(number.has_value(), c.value.has_value());
        if (!number) continue;
        EXPECT_EQ(number->value, c.value);
        EXPECT_EQ(number->rest, c.rest);
    }
}

}  // namespace
}  // namespace qv
