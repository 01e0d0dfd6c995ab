#include "utils/etc/locale_cache.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "utils/etc/byte_tables.h"
#include "utils/etc/locale_detect.h"
#include "utils/memory.h"

namespace qv {
namespace {

// A table of all byte values, in which ASCII maps to itself.
template <class T>
std::array<T, byte_value_count> with_ascii(const std::array<T, upper_half_size>& upper_half) {
    std::array<T, byte_value_count> table{};
    const auto upper_start = table.begin() + first_upper_byte;
    std::iota(table.begin(), upper_start, T{0});
    std::copy(upper_half.begin(), upper_half.end(), upper_start);
    return table;
}

}  // namespace

LocaleCache::LocaleCache()
    : client_charset_{charset_detect(locale_source::environment)},
      os_charset_{charset_detect(locale_source::system)},
      ascii_charset_{*charset_by_name("US-ASCII")},
      utf16_charset_{*charset_by_name("UTF-16")},
      utf8_charset_{*charset_by_name("UTF-8")},
      client_language_{language_detect(locale_source::environment)} {}

LocaleCache::~LocaleCache() = default;

const Utf16Table* LocaleCache::utf16_table(const CharsetInfo& charset) {
    if (charset.index >= utf16_tables_.size()) return nullptr;
    const Locked guard{lock_};
    Utf16Slot& slot = utf16_tables_[charset.index];
    if (!std::exchange(slot.tried, true)) {
        if (const auto upper_half = utf16_table_fill(icu_, charset)) {
            slot.table = try_new<Utf16Table>(with_ascii(*upper_half));
        }
    }
    return slot.table.get();
}

const ByteMap* LocaleCache::translation_table_get(const CharsetInfo& target, const CharsetInfo& source) {
    if (!target.is_single_byte() || !source.is_single_byte() || &target == &source) return nullptr;
    const Locked guard{lock_};
    std::unique_ptr<Translation>* link = &translations_[source.index];
    while (*link && (*link)->target != &target) link = &(*link)->next;

    std::unique_ptr<Translation>& entry = *link;
    if (!entry) {
        entry = try_new<Translation>();
        if (!entry) return nullptr;
        entry->target = &target;
        if (const auto upper_half = translation_table_fill(icu_, target, source))
            entry->table = with_ascii(*upper_half);
    }
    return entry->table ? &*entry->table : nullptr;
}

}  // namespace qv
