// Writes src/utils/etc/charset_tables.inc, in the notation of src/utils/etc/table_notation.h, from the host's ICU:
//
//   ./dev build charset_tables
//   cp build/checked/tests/tools/charset_tables.inc src/utils/etc/
//
// A test of the label charset fails when the two files differ.

#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

namespace {

constexpr unsigned byte_values = 256;
constexpr unsigned first_upper_byte = 0x80;
constexpr UChar32 no_character = 0xFFFD;

// The notation's items in one line of output.
constexpr size_t classes_per_line = 64;
constexpr size_t pairs_per_line = 14;
constexpr size_t chars_per_line = 16;

struct LeadRange {
    unsigned first;
    unsigned last;
    unsigned trail_count;
};

constexpr LeadRange shift_jis_leads[]{{0x81, 0x9F, 1}, {0xE0, 0xFC, 1}};
constexpr LeadRange euc_leads[]{{0xA1, 0xFE, 1}};
constexpr LeadRange euc_jp_leads[]{{0x8E, 0x8E, 1}, {0x8F, 0x8F, 2}, {0xA1, 0xFE, 1}};
// The four-byte characters of EUC-TW and GB18030 count as two pairs.
constexpr LeadRange euc_tw_leads[]{{0x8E, 0x8E, 1}, {0xA1, 0xFE, 1}};
constexpr LeadRange double_byte_leads[]{{0x81, 0xFE, 1}};
constexpr LeadRange utf8_leads[]{{0xC2, 0xDF, 1}, {0xE0, 0xEF, 2}, {0xF0, 0xF4, 3}};

struct Charset {
    const char* identifier;
    const char* icu_name;  // as ICU 72 knows it
    std::span<const LeadRange> leads{};
};

// clang-format off
constexpr Charset charsets[]{
    {"ascii", "US-ASCII"},
    {"iso_8859_1", "ISO-8859-1"},
    {"cp850", "ibm-850_P100-1995"},
    {"cp437", "ibm-437_P100-1995"},
    {"roman8", "ibm-1051_P100-1995"},
    {"mac_roman", "macos-0_2-10.2"},
    {"cp932", "ibm-943_P15A-2003", shift_jis_leads},
    {"shift_jis", "ibm-943_P15A-2003", shift_jis_leads},
    {"euc_jp", "ibm-33722_P12A_P12A-2009_U2", euc_jp_leads},
    {"euc_cn", "ibm-1383_P110-1999", euc_leads},
    {"euc_tw", "ibm-964_P110-1999", euc_tw_leads},
    {"iso_8859_2", "ibm-912_P100-1995"},
    {"iso_8859_5", "ibm-915_P100-1995"},
    {"iso_8859_6", "ibm-1089_P100-1995"},
    {"iso_8859_7", "ibm-813_P100-1995"},
    {"iso_8859_8", "ibm-916_P100-1995"},
    {"iso_8859_9", "ibm-920_P100-1995"},
    {"iso_8859_15", "ibm-923_P100-1998"},
    {"mac_cyrillic", "macos-7_3-10.2"},
    {"mac_central_europe", "macos-29-10.2"},
    {"mac_greek", "macos-6_2-10.4"},
    {"mac_turkish", "macos-35-10.2"},
    {"koi8_r", "ibm-878_P100-1996"},
    {"tis_620", "ibm-874_P100-1995"},
    {"big5_hkscs", "ibm-1375_P100-2008", double_byte_leads},
    {"euc_big5", "ibm-950_P110-1999", double_byte_leads},
    {"big5", "windows-950-2000", double_byte_leads},
    {"euc_kr", "ibm-970_P110_P110-2006_U2", euc_leads},
    {"cp852", "ibm-852_P100-1995"},
    {"cp855", "ibm-855_P100-1995"},
    {"cp856", "ibm-856_P100-1995"},
    {"cp857", "ibm-857_P100-1995"},
    {"cp860", "ibm-860_P100-1995"},
    {"cp861", "ibm-861_P100-1995"},
    {"cp862", "ibm-862_P100-1995"},
    {"cp863", "ibm-863_P100-1995"},
    {"cp864", "ibm-864_X110-1999"},
    {"cp865", "ibm-865_P100-1995"},
    {"cp866", "ibm-866_P100-1995"},
    {"cp869", "ibm-869_P100-1995"},
    {"cp874", "windows-874-2000"},
    {"gb18030", "gb18030", double_byte_leads},
    {"gbk", "windows-936-2000", double_byte_leads},
    {"cp949", "windows-949-2000", double_byte_leads},
    {"cp950", "ibm-950_P110-1999", double_byte_leads},
    {"cp1250", "ibm-5346_P100-1998"},
    {"cp1251", "ibm-5347_P100-1998"},
    {"cp1252", "ibm-5348_P100-1997"},
    {"cp1253", "ibm-5349_P100-1998"},
    {"cp1254", "ibm-5350_P100-1998"},
    {"cp1255", "ibm-9447_P100-2002"},
    {"cp1256", "ibm-9448_X100-2005"},
    {"cp1257", "ibm-9449_P100-2002"},
    {"cp1258", "ibm-5354_P100-1998"},
    {"utf8", "UTF-8", utf8_leads},
};
// clang-format on

// The character that each byte is on its own.
using Repertoire = std::array<UChar32, byte_values>;

unsigned trail_count(const Charset& charset, unsigned byte) {
    for (const LeadRange& range : charset.leads) {
        if (byte >= range.first && byte <= range.last) return range.trail_count;
    }
    return 0;
}

UChar32 decode(UConverter* converter, unsigned byte) {
    const char in = static_cast<char>(byte);
    UChar unit = 0;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter, &unit, 1, &in, 1, &status);
    return U_SUCCESS(status) && length == 1 ? unit : no_character;
}

Repertoire read_repertoire(const Charset& charset) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::LocalUConverterPointer converter{ucnv_open(charset.icu_name, &status)};
    ucnv_setToUCallBack(converter.getAlias(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "%s: %s\n", charset.icu_name, u_errorName(status));
        std::exit(EXIT_FAILURE);
    }
    Repertoire chars{};
    for (unsigned byte = 0; byte < byte_values; ++byte) {
        chars[byte] = byte < first_upper_byte ? static_cast<UChar32>(byte) : decode(converter.getAlias(), byte);
    }
    return chars;
}

std::string escaped(unsigned value, int digits) {
    char text[sizeof "\\xFFFF"];
    std::snprintf(text, sizeof text, "\\x%0*X", digits, value);
    return text;
}

char class_letter(UChar32 character) {
    if (u_isUAlphabetic(character)) return 'a';
    if (u_isdigit(character)) return 'd';
    return u_isUWhiteSpace(character) ? 's' : '.';
}

std::string classes(const Charset& charset, const Repertoire& chars) {
    std::string letters;
    for (unsigned byte = first_upper_byte; byte < byte_values; ++byte) {
        const unsigned trails = trail_count(charset, byte);
        letters += trails != 0 ? static_cast<char>('0' + trails) : class_letter(chars[byte]);
    }
    return letters;
}

std::string case_pairs(const Repertoire& chars, UChar32 (*map)(UChar32)) {
    std::string pairs;
    for (unsigned byte = first_upper_byte; byte < byte_values; ++byte) {
        const UChar32 mapped = map(chars[byte]);
        const auto partner = static_cast<unsigned>(std::find(chars.begin(), chars.end(), mapped) - chars.begin());
        if (mapped != chars[byte] && partner < byte_values) pairs += escaped(byte, 2) + escaped(partner, 2);
    }
    return pairs;
}

std::string upper_half(const Repertoire& chars) {
    std::string units;
    for (unsigned byte = first_upper_byte; byte < byte_values; ++byte) units += escaped(chars[byte], 4);
    return units;
}

// A string literal, in lines of `width` characters.
std::string literal(const std::string& text, size_t width, const std::string& prefix = "") {
    if (text.empty()) return " \"\"";
    std::string lines;
    for (size_t at = 0; at < text.size(); at += width) lines += "\n    " + prefix + '"' + text.substr(at, width) + '"';
    return lines;
}

void print_tables(const Charset& charset) {
    const Repertoire chars = read_repertoire(charset);
    const size_t pairs_width = pairs_per_line * 2 * escaped(0, 2).size();
    std::printf("\n// %s\nconstexpr TableBlock %s_block = table_block(%s,%s,%s);\n", charset.icu_name,
                charset.identifier, literal(classes(charset, chars), classes_per_line).c_str(),
                literal(case_pairs(chars, u_tolower), pairs_width).c_str(),
                literal(case_pairs(chars, u_toupper), pairs_width).c_str());
    if (!charset.leads.empty()) return;
    std::printf("constexpr UpperHalf %s_chars = upper_half(%s);\n", charset.identifier,
                literal(upper_half(chars), chars_per_line * escaped(0, 4).size(), "u").c_str());
}

}  // namespace

int main() {
    std::printf("// Generated by tools/generate_charset_tables.cpp from ICU %s. Do not edit.\n", U_ICU_VERSION);
    for (const Charset& charset : charsets) print_tables(charset);
}
