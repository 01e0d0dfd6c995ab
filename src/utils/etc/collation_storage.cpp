/*
 * Builds collations in place inside a CollationStorage, as a TableCollation or an IcuCollation
 * according to the kind in the CollationInfo. collation_construct makes its checks before it
 * emplaces, so a refused request leaves the earlier collation standing. The constructor,
 * collation_init and both reinit functions take the table-driven path, which needs no LocaleCache.
 */
#include "utils/etc/collation_storage.h"

#include <tuple>
#include <utility>

#include "utils/etc/icu_collation.h"
#include "utils/etc/locale_detect.h"
#include "utils/etc/table_collation.h"

namespace qv {
namespace {

// "C" and every default collation are table-driven, so building one for its own charset cannot fail.
collation_result construct_table_driven(CollationStorage& storage, const CollationInfo& info,
                                        const CollationOptions& options) {
    // The null cache is never looked at, because the table branch returns first.
    return collation_construct(storage, nullptr, info, *info.charset(), options);
}

}  // namespace

CollationStorage::CollationStorage(LocaleCache* cache) {
    collation_init(*this, cache);
}

collation_result collation_construct(CollationStorage& storage, LocaleCache* cache, const CollationInfo& info,
                                     const CharsetInfo& charset, const CollationOptions& options,
                                     const TableBlock* block) {
    // An ICU-backed collation needs the block as well: its constructor takes the character classes
    // from it.
    if (charset.table_block == nullptr) return collation_result::wrong_charset;
    if (info.kind == collation_kind::table) {
        // Charsets are compared by address, so an equal copy of the CharsetInfo is refused.
        if (&charset != info.charset()) return collation_result::wrong_charset;
        const TableBlock& tables = block != nullptr ? *block : *charset.table_block;
        storage.collation_.emplace<TableCollation>(info, charset, tables, options.letter_case);
        return collation_result::built;
    }
    if (cache == nullptr) return collation_result::icu_unavailable;
    auto collator = icu_open_collator(cache->icu(), options.icu_name.c_str());
    if (!collator) return collation_result::icu_unavailable;
    auto& collation = storage.collation_.emplace<IcuCollation>(*cache, info, charset, std::move(collator));
    // With either result the new collation is in place.
    return collation.apply_options(options) ? collation_result::built : collation_result::options_adjusted;
}

void collation_init(CollationStorage& storage, LocaleCache* cache) {
    std::ignore =
        construct_table_driven(storage, cache != nullptr ? locale_default_collation() : *collation_by_name("C"), {});
}

collation_result collation_reinit_default(CollationStorage& storage, const CollationOptions& options) {
    return construct_table_driven(storage, locale_default_collation(), options);
}

collation_result collation_set_sensitivity(CollationStorage& storage, case_option letter_case) {
    // upper_first and lower_first still tell case apart, so they keep accents significant too.
    const auto accents = letter_case == case_option::ignored ? accent_option::ignored : accent_option::significant;
    return collation_reinit_default(storage, {.letter_case = letter_case, .accents = accents});
}

}  // namespace qv
