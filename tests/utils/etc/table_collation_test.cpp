#include <random>

#include "utils/etc/collation_support.h"

namespace qv::test {
namespace {

using namespace std::string_literals;

class TableCollationTest : public testing::Test {
protected:
    const Collation& build(const char* name, case_option letter_case = case_option::significant,
                           const TableBlock* block = nullptr) {
        const CollationInfo& info = *collation_by_name(name);
        EXPECT_EQ(collation_construct(storage, nullptr, info, *info.charset(), {.letter_case = letter_case}, block),
                  collation_result::built);
        return *storage;
    }

    // The letters a to d weigh 0, 253, 254 and 255; every other byte weighs 5.
    const Collation& build_with_extreme_weights() {
        TableBlock block{};
        block.weights.fill(5);
        std::copy_n(hex("00 FD FE FF").begin(), 4, &block.weights['a']);
        return build("C", case_option::significant, &block);
    }

    CollationStorage storage;
};

TEST_F(TableCollationTest, StartsAsCOrAsTheClientsDefaultAndIgnoresCase) {
    EXPECT_EQ(storage->info().name, "C");
    EXPECT_EQ(storage->compare("Verify", "vERIFY"), 0);

    set_environment("TWCHARSET", "cp1251");
    LocaleCache cache;
    collation_init(storage, &cache);
    EXPECT_EQ(storage->info().name, "1251CYR");

    EXPECT_EQ(collation_set_sensitivity(storage, case_option::significant), collation_result::built);
    EXPECT_EQ(storage->compare("\xC6", "\xE6"), -32);
    EXPECT_FALSE(storage->case_insensitive_weights());
    EXPECT_EQ(collation_set_sensitivity(storage, case_option::ignored), collation_result::built);
    EXPECT_EQ(storage->compare("\xC6", "\xE6"), 0);
    EXPECT_TRUE(storage->case_insensitive_weights());
}

TEST_F(TableCollationTest, AFailedConstructionLeavesTheStorageAsItWas) {
    LocaleCache cache;
    const CollationInfo& uca = *collation_by_name("UCA");
    EXPECT_EQ(collation_construct(storage, &cache, *collation_by_name("932JPN"), charset("utf8"), {}),
              collation_result::wrong_charset);
    EXPECT_EQ(collation_construct(storage, &cache, uca, charset("utf16"), {}), collation_result::wrong_charset);
    EXPECT_EQ(collation_construct(storage, &cache, uca, charset("utf8"), {}), collation_result::icu_unavailable);
    EXPECT_EQ(collation_construct(storage, nullptr, uca, charset("utf8"), {}), collation_result::icu_unavailable);
    EXPECT_EQ(storage->info().name, "C");
    EXPECT_EQ(storage->compare("a", "A"), 0);
}

TEST_F(TableCollationTest, ComparisonsAndKeysAgree) {
    expect_ascending(build("1252LATIN1"), {"", "\0"s, "B", "a", "ab", "\xFD", "\xFD\xFF", "\xFE", "\xFE\x01", "\xFF"});
    expect_ascending(build("932JPN", case_option::ignored), {"a", "B", "\x83", "\x83\x41", "\x83\x41\x61",
                                                             "\x83\x41\x42", "\x83\x42", "\x83\x61", "\x84\x40"});
}

TEST_F(TableCollationTest, KeysOfEveryCollationOrderAsItsComparisons) {
    std::mt19937 random{7};
    const auto some_bytes = [&](size_t most, char letter) {
        std::string text;
        for (size_t count = random() % most; count > 0; --count) {
            text += static_cast<char>(random() % 4 == 0 ? letter + random() % 3 : random());
        }
        return text;
    };
    for (const CollationInfo& info : collation_table()) {
        if (info.kind != collation_kind::table) continue;
        for (const case_option letter_case : {case_option::ignored, case_option::significant}) {
            const Collation& collation = build(info.name.data(), letter_case);
            for (int round = 0; round < 300; ++round) {
                const std::string left = some_bytes(5, 'a');
                const std::string right = left.substr(0, random() % (left.size() + 1)) + some_bytes(4, 'A');
                const int order = sign(collation.compare_n(left, right));
                ASSERT_EQ(sign(key_of(collation, left).compare(key_of(collation, right))), order)
                    << info.name << ": " << to_hex({left.begin(), left.end()}) << ", "
                    << to_hex({right.begin(), right.end()});
                ASSERT_EQ(sign(collation.compare_n(right, left)), -order) << info.name;
            }
        }
    }
}

TEST_F(TableCollationTest, ComparisonsGiveTheDifferenceThatDecides) {
    const Collation& collation = build("932JPN", case_option::ignored);
    EXPECT_EQ(collation.compare("\x83\x41", "\x83\x61"), -32);
    EXPECT_EQ(collation.compare("ab", "Abc"), -1);
    EXPECT_EQ(collation.compare_bounded("abX", "ABz", 2), 0);
    EXPECT_EQ(collation.compare_bounded("abX", "ABz", 9), -2);

    const auto compare_char = [&](std::string_view left, std::string_view right) {
        const CharComparison found = collation.compare_char(left, right);
        return std::array<int64_t, 3>{found.order, int64_t(found.left_length), int64_t(found.right_length)};
    };
    EXPECT_THAT(compare_char("ax", "Ay"), testing::ElementsAre(0, 1, 1));
    EXPECT_THAT(compare_char("\x83\x61x", "\x83\x41y"), testing::ElementsAre(32, 2, 2));
    EXPECT_THAT(compare_char("\x83", "\x83\x41"), testing::ElementsAre(-1, 1, 2));
    EXPECT_THAT(compare_char("a", ""), testing::ElementsAre(1, 1, 0));
}

TEST_F(TableCollationTest, APrefixMatchesAsFarAsTheTextGoesButNotIntoHalfACharacter) {
    const Collation& collation = build("932JPN", case_option::ignored);
    EXPECT_EQ(match(collation, "a\x83\x41", "A\x83\x41z"), 3);
    EXPECT_EQ(match(collation, "abc", "AB"), 2);
    EXPECT_EQ(match(collation, "abc", "aX"), ~1);
    EXPECT_EQ(match(collation, "a\x83\x41", "a\x83\x61"), ~1);
    EXPECT_EQ(match(collation, "a\x83\x41", "a\x83"), ~1);
    EXPECT_EQ(match(collation, "a\x83", "a\x83\x41"), ~1);
    EXPECT_EQ(match(collation, "a\x83", "a\x83"), 2);
}

TEST_F(TableCollationTest, StepsAndClassifiesByWholeCharacters) {
    const Collation& collation = build("932JPN");
    const std::string_view text = "\x83\x83z\x83";
    EXPECT_EQ(collation.char_count(text), 3U);
    const std::array<size_t, 5> previous{0, 0, 0, 2, 3};
    for (size_t position = 0; position < previous.size(); ++position) {
        EXPECT_EQ(collation.prev_char(text, position), previous[position]) << position;
    }
    EXPECT_EQ(mapped(collation, &Collation::copy_char, text, 3), "\x83\x83*2");
    EXPECT_EQ(mapped(collation, &Collation::copy_char, "\x83", 3), "\x83**1");

    EXPECT_TRUE(collation.is_alpha("z1") && collation.is_digit("1z") && collation.is_space("\n"));
    EXPECT_TRUE(collation.is_alnum("z") && collation.is_alnum("1"));
    EXPECT_FALSE(collation.is_alnum("") || collation.is_alnum(" a") || collation.is_alpha("1") ||
                 collation.is_digit("a"));
}

TEST_F(TableCollationTest, CaseMappingLeavesTrailBytesAlone) {
    const Collation& collation = build("932JPN");
    EXPECT_EQ(mapped(collation, &Collation::to_upper, "\x83\x61\x61", 5), "\x83\x61\x41\0*3"s);
    EXPECT_EQ(mapped(collation, &Collation::to_lower, "ABC", 2), "ab2");
    EXPECT_EQ(mapped(collation, &Collation::upper_char, "\x83\x61\x61", 3), "\x83\x61*2");
    EXPECT_EQ(mapped(collation, &Collation::lower_char, "AB", 2), "a*1");
    EXPECT_EQ(mapped(collation, &Collation::lower_char, "A", 0), "0");

    const std::string text = repeated("a\x83\x61", 300);
    UnbufferedInStream in{text};
    WindowedOutStream out{7};
    EXPECT_EQ(collation.to_upper_stream(out, in), text.size());
    EXPECT_EQ(out.text(), repeated("A\x83\x61", 300));
}

TEST_F(TableCollationTest, KeysEscapeTheLargestWeightsAndAreCutAtTheBuffersEnd) {
    const Collation& collation = build_with_extreme_weights();
    EXPECT_EQ(key_of(collation, "abcd"), from_hex("01 FE FF 00 FF 01 00"));
    EXPECT_EQ(key_of(collation, "abd", collation.max_sort_key_length(3)), from_hex("01 FE FF"));

    EXPECT_EQ(bound_of(collation, key_bound::lower, "x\1z", 2), "x\1");
    EXPECT_EQ(bound_of(collation, key_bound::upper, "x\1z", 9), "x\1z\xFF\xFF");
    EXPECT_EQ(bound_of(collation, key_bound::upper, "x\1z", 3), "x\xFF\xFF");
    EXPECT_EQ(bound_of(collation, key_bound::upper, "x\1z", 1), "\xFF");
    EXPECT_EQ(bound_of(collation, key_bound::upper, "x\1z", 0), "");
}

TEST_F(TableCollationTest, FloatKeysAndHashesComeFromTheWeights) {
    const Collation& collation = build_with_extreme_weights();
    EXPECT_EQ(collation.float_key("x", 3), 5 * 65536);
    EXPECT_EQ(collation.float_key("bcd", 2), 0xFDFE);
    EXPECT_EQ(collation.string_for_float_key(0xFD'00'07'05, 4), "b\0?\1"s);
    EXPECT_EQ(collation.hash("xab"), 3U + 4 * 5 + 2 * 253);
    EXPECT_EQ(collation.hash(""), 0U);
}

}  // namespace
}  // namespace qv::test
