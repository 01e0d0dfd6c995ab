// Chooses the charset, language and collation in which the client works. Every call asks the system afresh.
#pragma once

#include <cstdint>

#include "utils/etc/charset.h"
#include "utils/etc/collation_info.h"
#include "utils/etc/language.h"

namespace qv {

enum class locale_source : uint8_t {
    system,       // the machine's settings alone
    environment,  // TWCHARSET or TWLANG when set, else the machine's settings
};

// The charset of TWCHARSET or of the ANSI code page; windows-1252 when that is unknown.
[[nodiscard]] const CharsetInfo& charset_detect(locale_source source);

// The language of TWLANG, of the product's registry value or of the system; English when that is unknown.
[[nodiscard]] const LanguageInfo& language_detect(locale_source source);

// The charset's default collation for the language, else for English, else null. Null arguments are detected.
[[nodiscard]] const CollationInfo* default_collation_for(const CharsetInfo* charset, const LanguageInfo* language);

// The default collation of the detected charset and language; that of windows-1252 when the charset has none.
[[nodiscard]] const CollationInfo& locale_default_collation();

}  // namespace qv
