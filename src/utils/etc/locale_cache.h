#pragma once

#include <array>
#include <memory>
#include <optional>

#include "utils/etc/charset.h"
#include "utils/etc/icu_entry_table.h"
#include "utils/etc/language.h"
#include "utils/os/lock.h"

namespace qv {

// The character of each byte value of a single-byte charset.
using Utf16Table = std::array<char16_t, byte_value_count>;

// The client's charset and language, ICU, and the tables that converters and collations share. Any thread may use it;
// it must outlive every converter and collation made with it.
class LocaleCache {
public:
    LocaleCache();
    ~LocaleCache();
    LocaleCache(const LocaleCache&) = delete;
    LocaleCache& operator=(const LocaleCache&) = delete;

    [[nodiscard]] const CharsetInfo& client_charset() const { return client_charset_; }
    [[nodiscard]] const CharsetInfo& os_charset() const { return os_charset_; }
    [[nodiscard]] const CharsetInfo& ascii_charset() const { return ascii_charset_; }
    [[nodiscard]] const CharsetInfo& utf16_charset() const { return utf16_charset_; }
    [[nodiscard]] const CharsetInfo& utf8_charset() const { return utf8_charset_; }
    [[nodiscard]] const LanguageInfo& client_language() const { return client_language_; }
    [[nodiscard]] const IcuEntryTable& icu() const { return icu_; }

    // Both kinds of table are built on first use and live as long as the cache. Null when there is none, as for any
    // multi-byte charset; that answer is remembered too.
    [[nodiscard]] const Utf16Table* utf16_table(const CharsetInfo& charset);
    [[nodiscard]] const ByteMap* translation_table_get(const CharsetInfo& target, const CharsetInfo& source);

private:
    struct Utf16Slot {
        bool tried = false;
        std::unique_ptr<Utf16Table> table;
    };

    struct Translation {
        const CharsetInfo* target = nullptr;
        std::optional<ByteMap> table;
        std::unique_ptr<Translation> next;
    };

    const IcuEntryTable icu_;
    const CharsetInfo& client_charset_;
    const CharsetInfo& os_charset_;
    const CharsetInfo& ascii_charset_;
    const CharsetInfo& utf16_charset_;
    const CharsetInfo& utf8_charset_;
    const LanguageInfo& client_language_;

    // Guards the two arrays, which are indexed by the (source) charset's index.
    CriticalSection lock_;
    std::array<Utf16Slot, charset_table_count> utf16_tables_;
    std::array<std::unique_ptr<Translation>, charset_table_count> translations_;
};

}  // namespace qv
