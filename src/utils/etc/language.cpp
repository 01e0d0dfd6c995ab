#include "utils/etc/language.h"

#include <array>

#include "utils/etc/find_row.h"
#include "utils/strings.h"

namespace qv {
namespace {

// A row's position is its bit in the language masks of the collation table.
// clang-format off
constexpr std::array<LanguageInfo, language_table_count> languages{{
    {0x0009, "us_english", "english", "en"},
    {0x000C, "french", "", "fr"},
    {0x0007, "german", "", "de"},
    {0x000A, "spanish", "", "es"},
    {0x0011, "japanese", "", "ja"},
    {0x0012, "korean", "", "ko"},
    {0x0016, "portuguese", "portugue", "pt"},
    {0x0010, "italian", "", "it"},
    {0x0406, "danish", "", "da"},
    {0x0014, "norwegian", "norweg", "no"},
    {0x001D, "swedish", "", "sv"},
    {0x000B, "finnish", "", "fi"},
    {0x0404, "tchinese", "tradchin", "tw"},
    {0x0804, "chinese", "simpchin", "zh"},
    {0x0015, "polish", "", "pl"},
    {0x0019, "russian", "", "ru"},
    {0x0022, "ukrainian", "", "uk"},
    {0x0005, "czech", "", "cs"},
    {0x000E, "hungarian", "", "hu"},
    {0x0008, "greek", "", "el"},
    {0x000D, "hebrew", "", "he"},
    {0x0001, "arabic", "", "ar"},
    {0x001F, "turkish", "", "tr"},
    {0x0013, "dutch", "", "nl"},
    {0x0027, "lithuanian", "", "lt"},
    {0x001E, "thai", "", "th"},
}};
// clang-format on

}  // namespace

const LanguageInfo& english_language() {
    return languages.front();
}

size_t language_number(const LanguageInfo& language) {
    return static_cast<size_t>(&language - languages.data());
}

const LanguageInfo* language_by_index(size_t index) {
    return index < languages.size() ? &languages[index] : nullptr;
}

const LanguageInfo* language_by_langid(uint32_t langid) {
    return find_row(languages, [&](const LanguageInfo& row) { return row.langid == langid; });
}

const LanguageInfo* language_by_name(std::string_view name) {
    if (name.empty()) return nullptr;
    return find_row(languages, [&](const LanguageInfo& row) {
        return ascii_equal_ignoring_case(name, row.name) || ascii_equal_ignoring_case(name, row.alternative_name) ||
               ascii_equal_ignoring_case(name, row.code);
    });
}

}  // namespace qv
