// The collations that the library knows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "utils/etc/charset.h"
#include "utils/etc/language.h"

namespace qv {

inline constexpr size_t collation_table_count = 67;

enum class collation_kind : char { table = 'L', icu = 'I' };

// Bit n stands for the language whose language_number is n.
using LanguageMask = uint32_t;

struct CollationInfo {
    std::string_view name;
    std::string_view charset_name;  // a primary name; empty when the collation serves any charset
    std::string_view sort_order;
    std::string_view case_insensitive_sort_order;
    LanguageMask languages;    // which it suits
    LanguageMask default_for;  // for which it is the default of its charset
    uint32_t number;
    bool flag;
    collation_kind kind = collation_kind::table;

    // Null when the collation serves any charset.
    [[nodiscard]] const CharsetInfo* charset() const;
};

[[nodiscard]] std::span<const CollationInfo, collation_table_count> collation_table();

// The charset's default collation for the language (null: English). Null when it has none, and for a null charset.
[[nodiscard]] const CollationInfo* collation_for_charset(const CharsetInfo* charset, const LanguageInfo* language);

// Ignores letter case. Null when no row matches.
[[nodiscard]] const CollationInfo* collation_by_name(std::string_view name);

}  // namespace qv
