#include <windows.h>

#include "utils/etc/charset_support.h"
#include "utils/etc/icu_handle.h"

namespace qv::test {
namespace {

using enum convert_result;

// The byte strings are written in hex, target charset first. A row that names neither result nor
// errors expects a conversion without either.
struct ConversionCase {
    const char* target;
    const char* source;
    const char* in;
    const char* out;
    convert_result result = ok;
    Flags<convert_error> errors{};
};

void expect_conversions(LocaleCache& cache, std::initializer_list<ConversionCase> cases) {
    for (const ConversionCase& row : cases) {
        ConverterSlot slot{cache, &charset(row.target), &charset(row.source)};
        EXPECT_EQ(convert_whole(slot, from_hex(row.in)), (Converted{from_hex(row.out), row.result, row.errors}))
            << row.source << " to " << row.target << ": " << row.in;
        // An empty text through the same slot must give no bytes and no flags, so half a character
        // or an error kept from the row above would show here.
        EXPECT_EQ(convert_whole(slot, ""), Converted{}) << "state left over from " << row.in;
    }
}

// The system's encoding of the text: an independent converter.
std::string encoded(std::string_view charset_name, std::u16string_view text) {
    const CharsetInfo& row = charset(charset_name);
    // UTF-16 is not a code page that WideCharToMultiByte can write, so its bytes are copied.
    if (row.is_utf16()) return utf16(text);
    std::string out(4 * text.size(), '\0');
    // A character the code page lacks is replaced by its default character, and a failing call
    // returns 0, which leaves the text empty.
    out.resize(WideCharToMultiByte(row.code_page, 0, reinterpret_cast<const wchar_t*>(text.data()), text.size(),
                                   out.data(), out.size(), nullptr, nullptr));
    return out;
}

// The system's reading of the bytes: an independent converter.
std::u16string decoded(const CharsetInfo& row, std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    // The flag makes the call fail on invalid bytes and return 0, so such input yields an empty
    // text. Callers use that to sort out invalid sequences.
    text.resize(MultiByteToWideChar(row.code_page, MB_ERR_INVALID_CHARS, bytes.data(), bytes.size(),
                                    reinterpret_cast<wchar_t*>(text.data()), text.size()));
    return text;
}

// ICU's reading of the bytes in one call, without the library's converters around it.
std::string decoded_by_icu(const IcuEntryTable& entries, const CharsetInfo& row, std::string_view bytes) {
    icu::status status = icu::status::ok;
    const auto converter = icu_open_converter(entries, row, status);
    std::u16string text(2 * bytes.size(), u'\0');
    char16_t* out = text.data();
    const char* in = bytes.data();
    // The `true` tells ICU that no more input follows, so a cut character would count as an error.
    // The call moves `out`, from which the length is taken.
    entries.ucnv_toUnicode(converter.get(), &out, out + text.size(), &in, in + bytes.size(), nullptr, true, &status);
    EXPECT_EQ(status, icu::status::ok) << row.names.primary;
    text.resize(out - text.data());
    return utf16(text);
}

// Every single byte and every pair led by a lead byte that `keep` accepts, one after the other.
template <class Keep>
std::string every_short_sequence(const CharsetInfo& row, Keep keep) {
    std::string text;
    for (unsigned lead = 0; lead < byte_value_count; ++lead) {
        const bool leads = row.table_block->trail_count(lead) == 1;
        // A byte that does not lead a pair starts at the last trail value, so the loop runs once
        // and adds no trail. Leads of longer sequences are therefore offered alone, for `keep` to
        // refuse.
        for (unsigned trail = leads ? 0 : byte_value_count - 1; trail < byte_value_count; ++trail) {
            std::string sequence{static_cast<char>(lead)};
            if (leads) sequence += static_cast<char>(trail);
            if (keep(sequence)) text += sequence;
        }
    }
    return text;
}

// Feeds pieces of `piece_size` bytes and offers `room` bytes at a time, both at addresses of the given parity.
std::string convert_in_pieces(Converter& converter, std::string_view text, size_t piece_size, size_t room,
                              size_t parity) {
    // Callers use one converter for many runs, and a failed run could leave half a character in
    // it.
    converter.reset();
    std::string converted;
    std::string out(parity + room, '\0');
    for (bool last = false; !last;) {
        // The padding moves the bytes to an odd address when the parity is 1, which matters to
        // code that handles UTF-16 units.
        const std::string piece = std::string(parity, ' ').append(text.substr(0, piece_size));
        Bytes in = bytes_of(piece).subspan(parity);
        // Has to come before the conversion, which shortens `in` as it consumes it.
        text.remove_prefix(in.size());
        last = text.empty();
        // Starts as full so that the loop is entered even for an empty piece.
        convert_result result = output_full;
        while (result == output_full) {
            MutableBytes rest = writable_bytes_of(out).subspan(parity);
            // Each round offers the whole room again, and what `rest` has lost was produced. The
            // loop ends when the converter no longer asks for more room.
            result = converter.convert(rest, in, last);
            converted += out.substr(parity, room - rest.size());
        }
        EXPECT_EQ(result, ok);
        // A piece may end inside a character; the converter must take those bytes too and remember
        // them for the next piece.
        EXPECT_TRUE(in.empty());
    }
    return converted;
}

void expect_splitting_changes_nothing(LocaleCache& cache, const char* target, const char* source, std::string_view in,
                                      std::string_view expected) {
    ConverterSlot slot{cache, &charset(target), &charset(source)};
    // Repeating the text shifts its characters against the piece and room sizes, so that the cuts
    // fall at different places in them.
    const std::string long_in = repeated(in, 150);
    const std::string long_expected = repeated(expected, 150);
    for (const size_t piece_size : {1, 2, 3, 5, 511, 513, 100'000}) {
        for (const size_t room : {1, 2, 3, 7, 8, 9, 10, 11, 1009, 100'000}) {
            for (const size_t parity : {0, 1}) {
                // Compares with == so that a failure among these 140 combinations prints its sizes
                // and not thousands of bytes.
                ASSERT_TRUE(convert_in_pieces(slot.converter(), long_in, piece_size, room, parity) == long_expected)
                    << source << " to " << target << ", pieces of " << piece_size << ", room " << room << ", parity "
                    << parity;
            }
        }
    }
}

void expect_splitting_changes_nothing(LocaleCache& cache, const char* one, const char* other,
                                      std::u16string_view text) {
    // The system encodes both sides, so neither direction depends on the other one being right.
    expect_splitting_changes_nothing(cache, one, other, encoded(other, text), encoded(one, text));
    expect_splitting_changes_nothing(cache, other, one, encoded(one, text), encoded(other, text));
}

// Characters of one to four UTF-8 bytes, with the first and the last of those that need a
// surrogate pair.
constexpr std::u16string_view every_length = u"a\u00E9\u20AC\U0001F600b\U0010FFFF\U00010000";

TEST_F(WithoutIcu, OnlyExactConvertersAreReportedAsSelected) {
    struct Case {
        const char* target;
        const char* source;
        bool exact, identity, reports_errors;
    };
    // The flags in each row are exact, identity and reports_errors. An inexact selection still
    // leaves a usable converter in the slot: euc-kr to utf16 is false here, yet it converts with
    // substitutes in the tests below.
    const Case cases[]{
        {"euc-kr", "euc-kr", true, true, false}, {"", "utf8", false, true, false},
        {"utf8", "", false, true, false},        {"cp850", "cp1252", true, false, false},
        {"utf16", "koi8", true, false, false},   {"utf16", "utf8", true, false, true},
        {"utf8", "utf16", true, false, true},    {"utf8", "cp1252", true, false, false},
        {"utf16", "euc-kr", false, false, true}, {"cp1252", "utf16", false, false, true},
        {"utf8", "euc-kr", false, false, true},  {"cp1251", "koi8", false, false, false},
    };
    // One slot serves all rows, so each selection must fully replace the one before.
    ConverterSlot slot{cache};
    for (const Case& row : cases) {
        const bool exact = converter_select(slot, charset_by_name(row.target), charset_by_name(row.source));
        EXPECT_EQ(std::tuple(exact, slot.converter().is_identity(), slot.converter().reports_errors()),
                  std::tuple(row.exact, row.identity, row.reports_errors))
            << row.source << " to " << row.target;
    }
}

TEST_F(WithoutIcu, SelectingTheSamePairKeepsAnUnfinishedConversionUnlessTheSlotWasClosed) {
    ConverterSlot slot{cache, &cache.utf16_charset(), &cache.utf8_charset()};
    const auto feed = [&](std::string_view piece) {
        // Selects the same pair before each piece, which must not reset the converter.
        EXPECT_TRUE(converter_select(slot, &cache.utf16_charset(), &cache.utf8_charset()));
        std::string out(16, '\0');
        MutableBytes room = writable_bytes_of(out);
        Bytes in = bytes_of(piece);
        EXPECT_EQ(slot.converter().convert(room, in, false), ok);
        return out.substr(0, out.size() - room.size());
    };
    // The euro sign is E2 82 AC. Two of its bytes give no output yet; the next piece brings the
    // third and begins another character, whose E2 is still pending when the slot is closed.
    EXPECT_EQ(feed("\xE2\x82"), "");
    EXPECT_EQ(feed("\xAC\xE2"), utf16(u"\u20AC"));
    slot.close();
    // The pending E2 would have spoiled this letter had closing not discarded it.
    EXPECT_EQ(feed("a"), utf16(u"a"));
}

TEST_F(WithoutIcu, BadInputGivesSubstitutesAndFlags) {
    // F4 90 80 80 lies above U+10FFFF and gives one illegal substitute, while other malformed
    // UTF-8 is decoded by its bits without a flag: C3 29 gives 3 * 64 + 0x29 = 0xE9. An unpaired
    // surrogate fails a direct conversion from UTF-16 to UTF-8 with no output, but becomes 1A on
    // the way to koi8, where the text goes on. Without ICU even the e with acute, which cp1252
    // has, turns into 1A.
    constexpr Flags bad{convert_error::illegal};
    constexpr Flags lost{convert_error::unmappable};
    constexpr Flags cut{convert_error::truncated};
    // clang-format off
    expect_conversions(cache, {
        {"utf16", "utf8", "41 E2 82", "41 00 FD FF", ok, cut},
        {"utf16", "utf8", "F4 90 80 80", "FD FF", ok, bad},
        {"utf16", "utf8", "80 FF C0 C1 E0 80 AF C3 29", "80 00 FF 00 00 00 01 00 2F 00 E9 00"},
        {"utf8", "utf16", "3D D8", "EF BF BD", ok, cut},
        {"utf8", "utf16", "41 00 42", "41 EF BF BD", ok, cut},
        {"utf8", "utf16", "00 D8 41 00", "", unmappable, lost},
        {"utf8", "utf16", "41 00 00 DC", "", unmappable, lost},
        {"koi8", "utf16", "00 D8 41 00", "1A 41", ok, lost | bad},
        {"euc-kr", "utf16", "3D D8 00 DE 00 DC 41 00", "AF FE AF FE 41", ok, lost},
        {"utf16", "eucjis", "8F B0 A1 41 B0", "FD FF 41 00 FD FF", ok, lost | cut},
        {"utf8", "euc-kr", "41 B0 A1", "41 EF BF BD", ok, lost},
        {"cp1252", "utf8", "41 C3 A9 C3", "41 1A 1A", ok, lost | cut},
        {"cp1252", "utf8", "ED A0 BD", "1A", ok, cut},
    });
    // clang-format on
}

TEST_F(WithoutIcu, AnUnpairedSurrogateFailsATextEvenFarBeyondTheRoom) {
    ConverterSlot slot{cache, &cache.utf8_charset(), &cache.utf16_charset()};
    std::array<char, 8> out{};
    const std::u16string letters(3000, u'a');
    // Sound text that is too long gives the ordinary answer, so the next result is due to the
    // surrogate.
    EXPECT_EQ(slot.convert(out, utf16(letters + letters)).result, output_full);
    // The room ends after 8 letters and the surrogate stands behind 3000. It still decides the
    // result and voids the output, so the answer does not depend on the size of the buffer.
    const Conversion conversion = slot.convert(out, utf16(letters + u'\xDC00'));
    EXPECT_EQ(conversion.result, unmappable);
    EXPECT_EQ(conversion.produced, 0U);
}

TEST_F(WithoutIcu, AFullBufferMayEndInsideACharacterAndLeavesNothingForTheNextText) {
    for (const char* source : {"utf8", "cp1252"}) {
        ConverterSlot slot{cache, &cache.utf16_charset(), &charset(source)};
        std::string out(3, ' ');
        // The two letters need four bytes, so the third byte is the first half of b. Its second
        // half must not turn up in front of the c converted next.
        EXPECT_EQ(slot.convert(out, "ab").result, output_full);
        EXPECT_EQ(out, from_hex("61 00 62"));
        EXPECT_EQ(convert_whole(slot, "c"), Converted{utf16(u"c")});
    }
}

TEST_F(WithoutIcu, APairAtThePivotsEndStaysOneCharacter) {
    // With 511 letters ahead, the pair takes units 512 and 513. Were it split there, two
    // substitutes would come out where one is expected.
    const std::string letters(511, 'a');
    EXPECT_EQ(convert("euc-kr", "utf8", letters + "\xF0\x9F\x98\x80"),
              (Converted{letters + "\xAF\xFE", ok, convert_error::unmappable}));
}

TEST_F(WithoutIcu, EveryCodePointConvertsAsTheSystemDoes) {
    std::u16string text;
    // The counter is wider than 16 bits, since a char16_t could never pass 0xFFFF and end the
    // loop. Surrogates are skipped here and added as 1024 * 1024 pairs below.
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        if (unit < 0xD800 || unit > 0xDFFF) text += static_cast<char16_t>(unit);
    }
    for (char16_t high = 0xD800; high < 0xDC00; ++high) {
        for (char16_t low = 0xDC00; low <= 0xDFFF; ++low) text += {high, low};
    }
    // Uses EXPECT_TRUE because a failed EXPECT_EQ would print a text of megabytes.
    EXPECT_TRUE(convert("utf8", "utf16", utf16(text)) == Converted{encoded("utf8", text)});
    EXPECT_TRUE(convert("utf16", "utf8", encoded("utf8", text)) == Converted{utf16(text)});
}

TEST_F(WithoutIcu, SplittingInputOrOutputChangesNothing) {
    expect_splitting_changes_nothing(cache, "utf8", "utf16", every_length);
    expect_splitting_changes_nothing(cache, "cp850", "cp1252", u"a\u00E9");
    expect_splitting_changes_nothing(cache, "utf8", "utf8", every_length);
    expect_splitting_changes_nothing(cache, "utf16", "cp1252", "a\x80", utf16(u"a\u20AC"));
    expect_splitting_changes_nothing(cache, "utf8", "cp1252", "a\x80\xE9\xE9", "a\u20AC\u00E9\u00E9");
    // The c is written \x63 because a plain c would be read as one more digit of the escape before
    // it.
    expect_splitting_changes_nothing(cache, "euc-kr", "utf8", "ab\U0001F600c", "ab\xAF\xFE\x63");
    // The three-byte and the two-byte character each become one U+FFFD, however they are cut.
    expect_splitting_changes_nothing(cache, "utf8", "eucjis", "a\x8F\xB0\xA1z\xB0\xA1", "a\uFFFDz\uFFFD");
}

TEST_F(WithIcu, SplittingInputOrOutputChangesNothing) {
    // Mixes characters that take one byte in cp932, the letter and the half-width kana, with
    // others that take two.
    constexpr std::u16string_view japanese = u"a\u30A2\uFF71\u6F22\u5B57";
    expect_splitting_changes_nothing(cache, "utf8", "utf16", every_length);
    expect_splitting_changes_nothing(cache, "cp932", "utf16", japanese);
    expect_splitting_changes_nothing(cache, "cp932", "utf8", japanese);
    // Four bytes stand for one character here, so pieces of 1, 2 and 3 bytes all cut it.
    expect_splitting_changes_nothing(cache, "utf16", "gb18030", "a\x94\x39\xFC\x36", utf16(u"a\U0001F600"));
    expect_splitting_changes_nothing(cache, "gb18030", "utf8", "abc\U0001F600", "abc\x94\x39\xFC\x36");
}

TEST_F(WithIcu, IdeographsConvertAsTheSystemsCodePageDoes) {
    std::u16string text;
    // These are 20,902 ideographs in a row.
    for (char16_t unit = 0x4E00; unit <= 0x9FA5; ++unit) text += unit;
    EXPECT_TRUE(convert("gbk", "utf8", encoded("utf8", text)) == Converted{encoded("gbk", text)});
    EXPECT_TRUE(convert("utf16", "gbk", encoded("gbk", text)) == Converted{utf16(text)});
}

TEST_F(WithIcu, EveryDoubleByteCharacterConvertsAsTheSystemsCodePageDoes) {
    for (const char* name : {"gbk", "cp949", "big5"}) {
        SCOPED_TRACE(name);
        const CharsetInfo& row = charset(name);
        // Keeps the sequences that the system can decode, as `decoded` returns nothing for the
        // others.
        const std::string bytes =
            every_short_sequence(row, [&](std::string_view sequence) { return !decoded(row, sequence).empty(); });
        const std::u16string text = decoded(row, bytes);
        // Guards against a filter that lets little or nothing through, since two empty texts would
        // compare equal.
        ASSERT_GT(text.size(), 15'000U);
        EXPECT_TRUE(convert("utf16", name, bytes) == Converted{utf16(text)});
        EXPECT_TRUE(convert("utf8", name, bytes) == Converted{encoded("utf8", text)});
        // The expected bytes are the system's encoding and not `bytes`: two sequences may decode
        // to one character, which can be encoded in just one way.
        EXPECT_TRUE(convert(name, "utf16", utf16(text)) == Converted{encoded(name, text)});
        EXPECT_TRUE(convert(name, "utf8", encoded("utf8", text)) == Converted{encoded(name, text)});
    }
}

TEST_F(WithIcu, EveryShortCharacterOfEachMultiByteCharsetSplitsAnywhereAsIcuConvertsItWhole) {
    for (const CharsetInfo& row : charset_table()) {
        if (row.is_single_byte() || row.is_utf8() || row.is_utf16()) continue;
        SCOPED_TRACE(row.names.primary);
        ConverterSlot decoder{cache, &cache.utf16_charset(), &row};
        ConverterSlot encoder{cache, &row, &cache.utf16_charset()};
        // The library's decoder picks the sequences here, and ICU then decodes them independently.
        // The decoder is reused after each rejected sequence, so it must recover from errors.
        const std::string bytes = every_short_sequence(
            row, [&](std::string_view sequence) { return convert_whole(decoder, sequence).result == ok; });
        const std::string text = decoded_by_icu(cache.icu(), row, bytes);
        // Asserted, because the runs in pieces below are measured against this text.
        ASSERT_EQ(convert_whole(decoder, bytes), Converted{text});
        // What the encoder makes of the whole text is the yardstick for its runs in pieces, since
        // it may differ from `bytes`.
        const Converted back = convert_whole(encoder, text);
        ASSERT_EQ(back.result, ok);
        for (const auto& [piece_size, room, parity] : {std::tuple{1, 1, 1}, {7, 9, 0}, {513, 3, 1}}) {
            EXPECT_TRUE(convert_in_pieces(decoder.converter(), bytes, piece_size, room, parity) == text) << piece_size;
            EXPECT_TRUE(convert_in_pieces(encoder.converter(), text, piece_size, room, parity) == back.text)
                << piece_size;
        }
    }
}

TEST_F(WithIcu, EveryCharsetConvertsExactlyBothWays) {
    ConverterSlot slot{cache};
    for (const CharsetInfo& row : charset_table()) {
        EXPECT_TRUE(converter_select(slot, &row, &cache.utf8_charset())) << row.names.primary;
        // The bytes in between are not checked, as they differ by charset; they have to lead back
        // to the same text.
        const Converted there = convert_whole(slot, "Text 1");
        EXPECT_TRUE(converter_select(slot, &cache.utf8_charset(), &row)) << row.names.primary;
        EXPECT_EQ(convert_whole(slot, there.text), Converted{"Text 1"}) << row.names.primary;
    }
}

TEST_F(WithIcu, ASubstitutionIsWrittenButFailsTheConversion) {
    ConverterSlot slot{cache};
    // Makes sure that the pair has its exact converter, so the rows below do not test the
    // fallback. With it the text is converted to its end, as the F6 after two substitutes shows,
    // and the result still reports the error.
    EXPECT_TRUE(converter_select(slot, &charset("koi8"), &cache.utf16_charset()));
    // clang-format off
    expect_conversions(cache, {
        {"koi8", "utf16", "E9 00 AC 20 16 04", "1A 1A F6", unmappable, convert_error::unmappable},
        {"utf8", "utf16", "00 DC 41 00", "EF BF BD 41", illegal, convert_error::illegal},
        {"utf8", "utf16", "41 00 3D D8", "41 EF BF BD", truncated, convert_error::truncated},
        {"utf16", "gb18030", "41 94 39", "41 00 FD FF", truncated, convert_error::truncated},
        {"utf8", "gb18030", "41 FF", "", illegal, convert_error::illegal},
    });
    // clang-format on
}

TEST_F(WithIcu, OutputThatIcuKeepsBackIsReportedAsNotFitting) {
    ConverterSlot slot{cache, &cache.utf8_charset(), &cache.utf16_charset()};
    std::array<char, 8> out{};
    // The text needs 7 + 3 bytes. ICU can take in all of the input and hold back the bytes that do
    // not fit, so consumed input alone does not mean success.
    EXPECT_EQ(slot.convert(out, utf16(u"1234567\u20AC")).result, output_full);
    // Now 5 + 3 bytes fill the room exactly, and the bytes held back before must be gone.
    EXPECT_EQ(slot.convert(out, utf16(u"12345\u20AC")).result, ok);
}

TEST(IcuEntryTable, OnlyMissingEntriesFallBack) {
    use_standin("icu_conversion");
    LocaleCache cache;
    ConverterSlot slot{cache};
    EXPECT_TRUE(converter_select(slot, &charset("euc-kr"), &cache.utf16_charset()));

    const IcuEntryTable& entries = cache.icu();
    icu::status status = icu::status::ok;
    EXPECT_EQ(entries.ucol_strcollIter(nullptr, nullptr, nullptr, &status), -1);
    // Sets the status back to ok, so that the error seen after the next call must come from that
    // call.
    EXPECT_EQ(std::exchange(status, icu::status::ok), icu::status::missing_resource);
    EXPECT_EQ(entries.ucol_getSortKeyPrefixSBCS(nullptr, "", 0, nullptr, 0, nullptr, true, &status), 0);
    EXPECT_EQ(status, icu::status::missing_resource);
    // This entry has no status to report through, so its fallback answers false even for a letter.
    EXPECT_FALSE(entries.u_isUAlphabetic('a'));
}

TEST(IcuEntryTable, UnloadsTheLibraryWithTheCache) {
    use_standin("icu");
    {
        // Building the cache is enough to load the library, and its end in this block unloads it
        // again.
        const LocaleCache cache;
        EXPECT_NE(GetModuleHandleA("qvicu10.dll"), nullptr);
    }
    EXPECT_EQ(GetModuleHandleA("qvicu10.dll"), nullptr);
}

}  // namespace
}  // namespace qv::test
