// Owners of ICU's objects. The entry table must outlive them.
#pragma once

#include <memory>

#include "utils/etc/charset.h"
#include "utils/etc/icu_entry_table.h"

namespace qv {

template <class T>
using IcuHandle = std::unique_ptr<T, void (*)(T*)>;

// With fallback mappings switched on. Empty when ICU is missing or does not know the charset.
[[nodiscard]] inline IcuHandle<icu::UConverter> icu_open_converter(const IcuEntryTable& entries,
                                                                   const CharsetInfo& charset, icu::status& status) {
    IcuHandle<icu::UConverter> converter{entries.ucnv_open(charset.names.icu.data(), &status), entries.ucnv_close};
    if (converter) entries.ucnv_setFallback(converter.get(), true);
    return converter;
}

// Empty on failure. A locale that ICU does not know gives its root order.
[[nodiscard]] inline IcuHandle<icu::UCollator> icu_open_collator(const IcuEntryTable& entries, const char* locale) {
    icu::status status = icu::status::ok;
    return {entries.ucol_open(locale, &status), entries.ucol_close};
}

}  // namespace qv
