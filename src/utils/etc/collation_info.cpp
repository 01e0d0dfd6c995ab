/*
 * Holds the fixed table of collations and answers lookups in it by name, or by charset and
 * language. Each row links to its charset through the charset's primary name, and to languages
 * through two bit masks: one for those it suits, one for those it is the default for. The lookups
 * return pointers to rows of a constant with static storage, so the results stay valid and can be
 * compared by address. Where several rows match, the earlier one wins, which makes the order of
 * the rows matter.
 */
#include "utils/etc/collation_info.h"

#include <array>

#include "utils/etc/find_row.h"
#include "utils/strings.h"

namespace qv {
namespace {

// In the order of the language table.
enum language_bit : LanguageMask {
    // The shifts must agree with language_number, because collation_for_charset() builds its bit
    // from that number and tests it against these masks. Moving a language in its table without
    // moving its bit here would silently select defaults of another language. This first bit also
    // serves when the caller gives no language.
    en = 1U << 0,
    fr = 1U << 1,
    de = 1U << 2,
    es = 1U << 3,
    ja = 1U << 4,
    ko = 1U << 5,
    pt = 1U << 6,
    it = 1U << 7,
    da = 1U << 8,
    no = 1U << 9,
    sv = 1U << 10,
    fi = 1U << 11,
    // Kept apart from zh: the Big5 and Big5-HKSCS rows carry tw, while the GBK and GB2312 rows
    // carry zh. Asking for the zh default of Big5 therefore finds nothing.
    tw = 1U << 12,
    zh = 1U << 13,
    pl = 1U << 14,
    ru = 1U << 15,
    uk = 1U << 16,
    cs = 1U << 17,
    hu = 1U << 18,
    el = 1U << 19,
    he = 1U << 20,
    ar = 1U << 21,
    tr = 1U << 22,
    nl = 1U << 23,
    lt = 1U << 24,
    th = 1U << 25,
};

// Sets one bit for each row of the language table, so a count of 3 would give 0b111. The count
// must stay below 32, since shifting a 32-bit value by 32 is undefined.
constexpr LanguageMask all = (1U << language_table_count) - 1;
// Shared by rows of several charsets, so a bit added here widens all of them, including the
// defaults of those that use it as default_for. The windows-1252 rows spell out their own
// languages instead, because they divide the defaults among several collations.
constexpr LanguageMask western = en | fr | de | es | pt | it | da | no | sv | fi | nl;

// clang-format off
constexpr std::array<CollationInfo, collation_table_count> collations{{
    {"C", "ANSI_X3.4-1968", "", "", en, en, 14720, true},
    {"UCA", "", "", "", all, 0, 14721, false, collation_kind::icu},
    {"1250LATIN2", "windows-1250", "bin_cp1250", "bin_cp1250", en | cs | hu, en | cs | hu, 13666, false},
    {"1250POL", "windows-1250", "bin_cp1250", "bin_cp1250", en | pl, pl, 13667, false},
    {"1251CYR", "windows-1251", "cyrdict_cp1251", "cyrnocs_cp1251", en | ru | uk, en | ru | uk, 13668, false},
    {"1252DEU", "windows-1252", "dictionary_iso_1", "nocase_iso_1", en | de, 0, 13731, true},
    {"1252LATIN1", "windows-1252", "dictionary_iso_1", "nocase_iso_1",
     en | fr | de | pt | it | da | nl, en | fr | de | pt | it | da | nl, 13669, false},
    {"1252NOR", "windows-1252", "bin_iso_1", "bin_iso_1", en | no, no, 14634, false},
    {"1252SPA", "windows-1252", "espdict_iso_1", "espnocase_iso_1", en | es, es, 14470, false},
    {"1252SWEFIN", "windows-1252", "bin_iso_1", "bin_iso_1", en | sv | fi, sv | fi, 13988, false},
    {"1253ELL", "windows-1253", "elldict_iso88597", "bin_iso88597", en | el, en | el, 13670, false},
    {"1254TRK", "windows-1254", "turdict_iso88599", "turnocs_iso88599", en | tr, en | tr, 13671, false},
    {"1254TRKALT", "windows-1254", "turdict_iso88599", "turnocs_iso88599", en | tr, 0, 13933, false},
    {"1255HEB", "windows-1255", "bin_cp1255", "bin_cp1255", en | he, en | he, 14243, false},
    {"1256ARA", "windows-1256", "bin_cp1256", "bin_cp1256", en | ar, en | ar, 14323, false},
    {"1257LIT", "windows-1257", "bin_1257", "bin_1257", en | lt, en | lt, 13910, false},
    {"437EBCDIC", "IBM437", "dictionary_cp437", "nocase_cp437", en, 0, 13694, true},
    {"437ESP", "IBM437", "espdict_cp437", "espnocs_cp437", en | es, es, 13692, true},
    {"437LATIN1", "IBM437", "dictionary_cp437", "nocase_cp437", en, en, 13691, true},
    {"819DAN", "ISO_8859-1:1987", "bin_iso_1", "bin_iso_1", en | da, 0, 13696, true},
    {"819ESP", "ISO_8859-1:1987", "espdict_iso_1", "espnocs_iso_1", en | es, 0, 13698, true},
    {"819ISL", "ISO_8859-1:1987", "bin_iso_1", "bin_iso_1", en, 0, 13699, true},
    {"819LATIN1", "ISO_8859-1:1987", "dictionary_iso_1", "nocase_iso_1", western, 0, 13700, true},
    {"819NOR", "ISO_8859-1:1987", "bin_iso_1", "bin_iso_1", en | no, 0, 13702, true},
    {"819SVE", "ISO_8859-1:1987", "bin_iso_1", "bin_iso_1", en | sv, 0, 13704, true},
    {"850DAN", "IBM850", "scandict_cp850", "scannocp_cp850", en | da, 0, 13707, true},
    {"850ESP", "IBM850", "espdict_cp850", "espnocs_cp850", en | es, 0, 13709, true},
    {"850ISL", "IBM850", "scandict_cp850", "scannocp_cp850", en, 0, 13710, true},
    {"850LATIN1", "IBM850", "dictionary_cp850", "nocase_cp850", western, western, 13711, true},
    {"850NOR", "IBM850", "scandict_cp850", "scannocp_cp850", en | no, 0, 13713, true},
    {"850SVE", "IBM850", "scandict_cp850", "scannocp_cp850", en | sv, 0, 13715, true},
    {"852CYR", "IBM852", "bin_cp852", "bin_cp852", en | cs | hu, 0, 13718, true},
    {"852LATIN2", "IBM852", "bin_cp852", "bin_cp852", en | cs | hu, en | cs | hu, 13717, true},
    {"852POL", "IBM852", "bin_cp852", "bin_cp852", en | pl, pl, 13719, true},
    {"855CYR", "IBM855", "cyrdict_cp855", "cyrnocs_cp855", en | ru | uk, en | ru | uk, 13720, true},
    {"856HEB", "IBM856", "bin_cp856", "bin_cp856", en | he, en | he, 13721, true},
    {"857TRK", "IBM857", "bin_cp857", "bin_cp857", en | tr, en | tr, 13722, true},
    {"860LATIN1", "IBM860", "bin_cp860", "bin_cp860", western, western, 13723, true},
    {"861ISL", "IBM861", "bin_cp861", "bin_cp861", en, en, 13724, true},
    {"862HEB", "IBM862", "bin_cp862", "bin_cp862", en | he, en | he, 13725, true},
    {"863LATIN1", "IBM863", "bin_cp863", "bin_cp863", en | fr, en | fr, 13726, true},
    {"865NOR", "IBM865", "bin_cp865", "bin_cp865", en | da | no | sv | fi, en | da | no | sv | fi, 13727, true},
    {"866RUS", "IBM866", "rusdict_cp866", "rusnocs_cp866", en | ru, en | ru, 13728, true},
    {"869ELL", "IBM869", "bin_cp869", "bin_cp869", en | el, en | el, 13729, true},
    {"874THAIBIN", "TIS-620", "dictionary_cp874", "dictionary_cp874", en | th, en | th, 14421, false},
    {"920TRK", "ISO_8859-9:1989", "turdict_iso88599", "turnocs_iso88599", en | tr, en | tr, 13730, true},
    {"932JPN", "Windows-31J", "bin_cp932", "bin_cp932", en | ja, en | ja, 13672, false},
    {"936ZHO", "GBK", "bin_cp936", "bin_cp936", en | zh, en | zh, 13673, false},
    {"949KOR", "IBM949", "bin_eucksc", "bin_eucksc", en | ko, en | ko, 13674, false},
    {"950TWN", "Big5-HKSCS", "bin_cp950", "bin_cp950", en | tw, 0, 13675, true},
    {"950ZHO_HK", "Big5-HKSCS", "bin_cp950", "bin_cp950", en | tw, en | tw, 14370, false},
    {"950ZHO_TW", "Big5", "bin_cp950", "bin_cp950", en | tw, en | tw, 14371, false},
    {"EUC_CHINA", "GB2312", "bin_eucgb", "bin_eucgb", en | zh, en | zh, 13681, false},
    {"EUC_JAPAN", "Extended_UNIX_Code_Packed_Format_for_Japanese", "bin_eucjis", "bin_eucjis",
     en | ja, en | ja, 13680, false},
    {"EUC_KOREA", "EUC-KR", "bin_eucksc", "bin_eucksc", en | ko, en | ko, 13683, false},
    {"EUC_TAIWAN", "eucb5", "bin_big5", "bin_big5", en | tw, en | tw, 13682, false},
    {"ISO1LATIN1", "ISO_8859-1:1987", "bin_iso_1", "bin_iso_1", western, western, 13678, false},
    {"ISO9LATIN1", "ISO-8859-15", "bin_iso15", "bin_iso15", western, western, 13679, false},
    {"ISO_1", "ISO_8859-1:1987", "bin_iso_1", "bin_iso_1", western, 0, 13676, false},
    {"ISO_BINENG", "ISO_8859-1:1987", "bin_iso_1", "bin_iso_1", western, 0, 13677, false},
    {"UTF8", "UTF-8", "bin_utf8", "bin_utf8", all, 0, 13684, true},
    {"UTF8BIN", "UTF-8", "bin_utf8", "bin_utf8", all, all, 17074, false},
    {"SJIS", "Shift_JIS", "bin_sjis", "bin_sjis", en | ja, 0, 13734, true},
    {"SJIS2", "Shift_JIS", "bin_sjis", "bin_sjis", en | ja, en | ja, 13735, true},
    {"WIN_LATIN1", "windows-1252", "dictionary_iso_1", "nocase_iso_1",
     en | fr | de | pt | it | da | nl, 0, 13732, true},
    {"WIN_LATIN5", "windows-1254", "turdict_iso88599", "turnocs_iso88599", en | tr, 0, 13733, true},
    {"internal", "IBM850", "dictionary_cp850", "nocase_cp850", en, 0, 13736, true},
}};
// clang-format on

}  // namespace

// Compares names exactly, unlike charset_by_name(), so a row's charset_name must repeat the
// primary name letter for letter. A misspelt one would give null and look like a collation for any
// charset. The empty name of the UCA row gives null as long as no charset has an empty primary
// name.
const CharsetInfo* CollationInfo::charset() const {
    return find_row(charset_table(), [&](const CharsetInfo& row) { return row.names.primary == charset_name; });
}

// The span's fixed extent ties collation_table_count to the array. Raise the count with each added
// row: too low a count does not compile, but too high a one leaves blank rows at the end.
std::span<const CollationInfo, collation_table_count> collation_table() {
    return collations;
}

// Only default_for decides, not the languages a row suits. For UTF-8 the UTF8 row suits every
// language but has no default bits, so UTF8BIN is found. A language without a default in the
// charset gives null rather than falling back to en. UCA names no charset and has no default bits,
// so it is never the answer here.
const CollationInfo* collation_for_charset(const CharsetInfo* charset, const LanguageInfo* language) {
    // Lets a caller pass on the null that charset() returns for a collation without a charset of
    // its own.
    if (charset == nullptr) return nullptr;
    // A language numbered 9 gives 0x200, the bit `no`; with windows-1252 that passes over 1252DEU
    // and 1252LATIN1 and selects 1252NOR.
    const LanguageMask bit = language != nullptr ? 1U << language_number(*language) : en;
    // Within one charset the default_for masks do not overlap, so at most one row matches. Keep
    // that when adding a default, or the later row can never be selected for the shared language.
    return find_row(collations, [&](const CollationInfo& row) {
        return (row.default_for & bit) != 0 && row.charset_name == charset->names.primary;
    });
}

// Separators count here, unlike in charset names: "utf8bin" finds UTF8BIN, but "utf8-bin" finds
// nothing.
const CollationInfo* collation_by_name(std::string_view name) {
    return find_row(collations, [&](const CollationInfo& row) { return ascii_equal_ignoring_case(name, row.name); });
}

}  // namespace qv
