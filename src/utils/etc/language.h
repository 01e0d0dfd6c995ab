// The languages that the library knows. Rows are constants: two are the same language when their addresses are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

inline constexpr size_t language_table_count = 26;

// A zero byte follows every text that is not empty.
struct LanguageInfo {
    uint32_t langid;  // a Windows primary language, or a full LANGID where that alone would be ambiguous
    std::string_view name;
    std::string_view alternative_name;  // may be empty
    std::string_view code;              // two letters
};

// Row 0.
[[nodiscard]] const LanguageInfo& english_language();

// The row's position in the table.
[[nodiscard]] size_t language_number(const LanguageInfo& language);

// Each gives null when no row matches. A name is a row's name, alternative name or code, in any letter case.
[[nodiscard]] const LanguageInfo* language_by_index(size_t index);
[[nodiscard]] const LanguageInfo* language_by_langid(uint32_t langid);
[[nodiscard]] const LanguageInfo* language_by_name(std::string_view name);

}  // namespace qv
