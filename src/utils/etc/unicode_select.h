// Chooses the converter between a charset and UTF-16. Each attempt replaces the one before in the storage, which ends
// up with the first exact converter or, when there is none, with the lossy one.
#pragma once

#include <cstddef>

#include "utils/etc/byte_converters.h"
#include "utils/etc/icu_converters.h"
#include "utils/etc/in_place.h"
#include "utils/etc/locale_cache.h"
#include "utils/etc/unicode_converters.h"

namespace qv {

template <size_t Capacity>
void to_unicode_select(InPlace<Converter, Capacity>& storage, LocaleCache& cache, const CharsetInfo& source) {
    const CharsetInfo& utf16 = cache.utf16_charset();
    if (storage.template emplace<SbcsToUnicodeConverter>(cache, utf16, source).valid()) return;
    if (storage.template emplace<Utf8ToUnicodeConverter>(utf16, source).valid()) return;
    if (storage.template emplace<IcuToUnicodeConverter>(cache.icu(), utf16, source).valid()) return;
    storage.template emplace<MbcsToUnicodeConverter>(utf16, source);
}

template <size_t Capacity>
void from_unicode_select(InPlace<Converter, Capacity>& storage, LocaleCache& cache, const CharsetInfo& target) {
    const CharsetInfo& utf16 = cache.utf16_charset();
    if (storage.template emplace<IcuFromUnicodeConverter>(cache.icu(), target, utf16).valid()) return;
    if (storage.template emplace<UnicodeToUtf8Converter>(target, utf16).valid()) return;
    storage.template emplace<UnicodeToMbcsConverter>(target, utf16);
}

}  // namespace qv
