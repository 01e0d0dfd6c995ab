#include "support/message_boxes.h"
#include "utils/etc/collation_support.h"

namespace qv::test {
namespace {

using namespace std::string_literals;

const CollationOptions sensitive{case_option::significant, accent_option::significant};

class IcuCollationTest : public WithIcu {
protected:
    const Collation& build(const char* charset_name, const CollationOptions& options = {},
                           collation_result expected = collation_result::built) {
        EXPECT_EQ(collation_construct(storage, &cache, *collation_by_name("UCA"), charset(charset_name), options),
                  expected);
        return *storage;
    }

    CollationStorage storage;
};

TEST_F(IcuCollationTest, ComparisonsAndKeysAgree) {
    expect_ascending(build("utf8", sensitive), {"", "1", "a", "A", "\u00E4", "ab", "B", "z", "\u0416", "\U00020000"});
    expect_ascending(build("cp1252", sensitive), {"", "1", "a", "A", "\xE4", "ab", "B", "\x8A", "z"});
    EXPECT_EQ(storage->compare_bounded("abX", "abz", 2), 0);
}

TEST_F(IcuCollationTest, OptionsChooseWhatCounts) {
    using Letters = std::string_view;
    struct Case {
        Letters options;
        const char* left;
        const char* right;
        int order;
    };
    const Case cases[]{
        {"nnp", "a", "\u00C4", 0},
        {"nyp", "a", "A", 0},
        {"nyp", "A", "\u00E4", -1},
        {"ynp", "a", "\u00E4", 0},
        {"ynp", "\u00E4", "A", -1},
        {"Ayp", "A", "a", -1},
        {"ayp", "a", "A", -1},
        {"yyp", "cot\u00E9", "c\u00F4te", -1},
        {"yfp", "cot\u00E9", "c\u00F4te", 1},
        {"yyp", "a-c", "ab", -1},
        {"yyi", "a-b", "ab", 0},
        {"yyq", "a-c", "ab", 1},
        {"yyq", "a-b", "ab", -1},
        {"nnq", "A", "a", -1},
        {"ynq", "a", "\u00E4", -1},
    };
    for (const auto& [letters, left, right, order] : cases) {
        const bool contradictory = letters.back() == 'q' && letters.find('n') != Letters::npos;
        const Collation& collation =
            build("utf8", {case_option{letters[0]}, accent_option{letters[1]}, punctuation_option{letters[2]}},
                  contradictory ? collation_result::options_adjusted : collation_result::built);
        EXPECT_EQ(sign(collation.compare(left, right)), order) << letters << ' ' << left << ' ' << right;
    }
    EXPECT_GT(build("utf8", {.icu_name = "sv"}).compare("\u00E4", "z"), 0);
}

TEST_F(IcuCollationTest, LongValuesInMemoryAreComparedByTheirWindowsAndThenItsBytes) {
    for (const char* charset_name : {"utf8", "cp1252"}) {
        const Collation& collation = build(charset_name);
        const std::string lower(1024, 'a');
        const std::string upper(1024, 'A');
        EXPECT_EQ(collation.compare_n(lower, upper), 0);
        EXPECT_GT(collation.compare_n(lower + "x", upper + "x"), 0);
        EXPECT_LT(collation.compare_n(lower, upper + "x"), 0);
        EXPECT_GT(collation.compare_n(upper + "x", lower), 0);
        EXPECT_EQ(collation.compare_n(lower + "x", lower + "y"), 0);

        const std::string left = lower + "x";
        const std::string right = lower + "y";
        MemoryInStream left_in{bytes_of(left)};
        MemoryInStream right_in{bytes_of(right)};
        EXPECT_EQ(collation.compare_streams_n(left_in, left.size(), right_in, right.size()), 0);
    }
}

TEST_F(IcuCollationTest, EveryByteOfAStreamedLongValueCounts) {
    const std::string value(3100, 'm');
    for (const char* charset_name : {"utf8", "cp1252"}) {
        const Collation& collation = build(charset_name);
        expect_streamed_order(collation, value, value, 0);
        expect_streamed_order(collation, value, value + "m", -1);
        expect_streamed_order(collation, value.substr(0, 1025), value.substr(0, 1024), 1);
        for (const size_t offset : {0, 1023, 1024, 1025, 2048, 2049, 3099}) {
            SCOPED_TRACE(offset);
            expect_streamed_order(collation, value, std::string{value}.replace(offset, 1, "n"), -1);
        }
    }
}

TEST_F(IcuCollationTest, TheWindowStopsBeforeACharacterThatCrossesItsEnd) {
    const Collation& collation = build("utf8");
    const std::string start(1022, 'm');
    EXPECT_EQ(collation.compare_n(start + "\u1100tail", start + "\u2100tail"), 0);
    EXPECT_NE(collation.compare_n(start + "\u0416tail", start + "\u0417tail"), 0);
    expect_streamed_order(collation, start + "\u1100tail", start + "\u2100tail", -1);
}

TEST_F(IcuCollationTest, EachKeyOperationHasItsOwnLayoutForLongValues) {
    const std::string window(1024, 'A');
    const std::string escaped_window(1024, 'C');
    const auto prefix_in = [&](const Collation& collation) {
        const std::string key = key_of(collation, window);
        return key.substr(0, key.size() - 1);
    };

    const Collation& single_byte = build("cp1252");
    const std::string value = window + "\xFC\xFD\0"s;
    const std::string tail = "\xFE\xFF\xFD\2\0"s;
    const std::string whole_key = prefix_in(single_byte) + '\1' + escaped_window + tail;
    EXPECT_TRUE(key_of(single_byte, value) == whole_key);
    EXPECT_TRUE(key_of(single_byte, value, whole_key.size() - 3) == whole_key.substr(0, whole_key.size() - 3));
    EXPECT_TRUE(streamed_key_of(single_byte, value) == whole_key);
    EXPECT_TRUE(windowed_key_of(single_byte, value, 1025) == prefix_in(single_byte) + tail);
    EXPECT_TRUE(windowed_key_of(single_byte, value, 1000) == whole_key);
    UnbufferedInStream in{value};
    EXPECT_TRUE(written_by([&](MutableBytes key) { return single_byte.sort_key_stream_n(key, in, value.size()); }) ==
                whole_key);

    const Collation& multi_byte = build("utf8");
    EXPECT_TRUE(key_of(multi_byte, window + "A") == prefix_in(multi_byte) + '\1' + escaped_window + '\0');
}

TEST_F(IcuCollationTest, AValueOfKnownLengthEndsThereWhateverElseItsStreamHolds) {
    for (const char* charset_name : {"utf8", "cp1252"}) {
        const Collation& collation = build(charset_name);
        MemoryInStream in{bytes_of("abcXYZ")};
        EXPECT_EQ(written_by([&](MutableBytes key) { return collation.sort_key_stream_n(key, in, 3); }),
                  key_of(collation, "abc"))
            << charset_name;
        for (const size_t window_size : {2, 4}) {
            WindowedInStream left{"abcX", window_size};
            WindowedInStream right{"abcY", window_size};
            EXPECT_EQ(collation.compare_streams_n(left, 3, right, 3), 0) << charset_name << ' ' << window_size;
        }
    }
}

TEST_F(IcuCollationTest, BoundsFloatKeysAndHashesComeFromTheKey) {
    const Collation& collation = build("utf8");
    EXPECT_EQ(bound_of(collation, key_bound::lower, "xy\1z", 9), "xy");
    EXPECT_EQ(bound_of(collation, key_bound::upper, "xy\1z", 9), "xy\xFF\xFF");

    const std::string text_key = key_of(collation, "abc");
    const Bytes key = bytes_of(text_key);
    ASSERT_EQ(key.size(), 4U);
    EXPECT_EQ(collation.float_key("ABC", 2), key[0] * 256 + key[1]);
    EXPECT_EQ(collation.float_key("a", 3), key[0] * 65536);
    EXPECT_EQ(collation.hash("ABC"), ((((4U * 31 ^ key[0]) * 31 ^ key[2]) * 31 ^ key[1]) * 31) ^ key[1]);
}

TEST_F(IcuCollationTest, APrefixMustMatchWhole) {
    const Collation& collation = build("utf8");
    EXPECT_EQ(match(collation, "ab", "\u00C4Bc"), 3);
    EXPECT_EQ(match(collation, "", "a"), 0);
    EXPECT_LT(match(collation, "abc", "ab"), 0);
    EXPECT_LT(match(collation, "ab", "ac"), 0);
}

TEST_F(IcuCollationTest, ClassifiesWholeCharacters) {
    const Collation& utf8 = build("utf8");
    EXPECT_TRUE(utf8.is_alpha("\u0416") && utf8.is_alpha("\U00020000") && utf8.is_alpha("\xC3\x29"));
    EXPECT_TRUE(utf8.is_digit("\u0663") && utf8.is_alnum("7") && utf8.is_space("\u2003"));
    for (const char* text : {"", "\u20AC", "\u00B2", "\xD0", "\xAA", "\xC1\x81", "\xF8\x80\x80\x81\x81"}) {
        EXPECT_FALSE(utf8.is_alnum(text) || utf8.is_space(text)) << text;
    }
    const Collation& single_byte = build("cp1252");
    EXPECT_TRUE(single_byte.is_alpha("\x8A"));
    EXPECT_FALSE(single_byte.is_alpha("\x80"));
}

TEST_F(IcuCollationTest, CaseMappingMayChangeTheLength) {
    const Collation& utf8 = build("utf8");
    EXPECT_EQ(mapped(utf8, &Collation::to_upper, "\u0131\u00E9", 5), "I\u00C9\0*3"s);
    EXPECT_EQ(mapped(utf8, &Collation::to_lower, "\u0416A", 3), "\u0436a3");
    EXPECT_EQ(mapped(utf8, &Collation::upper_char, "\u0436a", 3), "\u0416\0002"s);
    EXPECT_EQ(mapped(utf8, &Collation::lower_char, "\xD0", 2), "**0");

    const std::string text = repeated("stra\xDF\xE9 ", 500);
    UnbufferedInStream in{text};
    UnbufferedOutStream out{100};
    EXPECT_EQ(build("cp1252").to_upper_stream(out, in), 4000U);
    EXPECT_EQ(out.text, repeated("STRASS\xC9 ", 500));
}

TEST(IcuCollation, AComparisonOrKeyThatIcuCannotMakeIsAnInternalError) {
    use_standin("icu_conversion");
    LocaleCache cache;
    CollationStorage storage;
    ASSERT_EQ(collation_construct(storage, &cache, *collation_by_name("UCA"), cache.utf8_charset(), {}),
              collation_result::built);
    const MessageBoxes boxes;
    EXPECT_DEATH(std::ignore = storage->compare("a", "b"), "strcollIter failed\\s+File 'icu_collation' at line #283");
    EXPECT_DEATH(key_of(*storage, "a"), "GetSortKeyPrefix failed\\s+File 'icu_collation' at line #792");
}

}  // namespace
}  // namespace qv::test
