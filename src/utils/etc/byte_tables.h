// Where the tables for single-byte charsets come from. Each function describes the upper half of the byte values, and
// gives nothing when its source cannot supply all of them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "utils/etc/charset.h"
#include "utils/etc/icu_entry_table.h"

namespace qv {

// The target's byte for each byte of the source from first_upper_byte on.
using UpperBytes = std::array<uint8_t, upper_half_size>;

// The charset's own table, else that of its code page, else ICU's.
[[nodiscard]] std::optional<UpperHalf> utf16_table_fill(const IcuEntryTable& entries, const CharsetInfo& charset);
[[nodiscard]] std::optional<UpperHalf> codepage_utf16_table(const CharsetInfo& charset);
[[nodiscard]] std::optional<UpperHalf> icu_utf16_table(const IcuEntryTable& entries, const CharsetInfo& charset);

// The table of the translation file, else that of the two code pages, else ICU's.
[[nodiscard]] std::optional<UpperBytes> translation_table_fill(const IcuEntryTable& entries, const CharsetInfo& target,
                                                               const CharsetInfo& source);
[[nodiscard]] std::optional<UpperBytes> cvf_read_table(const CharsetInfo& target, const CharsetInfo& source);
[[nodiscard]] std::optional<UpperBytes> codepage_translation_table(const CharsetInfo& target,
                                                                   const CharsetInfo& source);
[[nodiscard]] std::optional<UpperBytes> icu_translation_table(const IcuEntryTable& entries, const CharsetInfo& target,
                                                              const CharsetInfo& source);

}  // namespace qv
