#include "utils/etc/collation_storage.h"

#include <utility>

#include "utils/etc/icu_collation.h"
#include "utils/etc/locale_detect.h"
#include "utils/etc/table_collation.h"

namespace qv {

CollationStorage::CollationStorage(LocaleCache* cache) {
    build_table_collation(cache != nullptr ? locale_default_collation() : *collation_by_name("C"),
                          case_option::ignored);
}

collation_result CollationStorage::construct(LocaleCache* cache, const CollationInfo& info, const CharsetInfo& charset,
                                             const CollationOptions& options, const TableBlock* block) {
    if (info.kind == collation_kind::table) {
        if (&charset != info.charset()) return collation_result::wrong_charset;
        build_table_collation(info, options.letter_case, block);
        return collation_result::built;
    }
    if (charset.table_block == nullptr) return collation_result::wrong_charset;
    if (cache == nullptr) return collation_result::icu_unavailable;
    auto collator = icu_open_collator(cache->icu(), options.icu_name.c_str());
    if (!collator) return collation_result::icu_unavailable;
    auto& collation = collation_.emplace<IcuCollation>(*cache, info, charset, std::move(collator));
    return collation.apply_options(options) ? collation_result::built : collation_result::options_adjusted;
}

void CollationStorage::reinit_default(const CollationOptions& options) {
    build_table_collation(locale_default_collation(), options.letter_case);
}

void CollationStorage::set_sensitivity(case_option letter_case) {
    const bool ignored = letter_case == case_option::ignored;
    reinit_default(
        {.letter_case = letter_case, .accents = ignored ? accent_option::ignored : accent_option::significant});
}

void CollationStorage::build_table_collation(const CollationInfo& info, case_option letter_case,
                                             const TableBlock* block) {
    const CharsetInfo& charset = *info.charset();
    collation_.emplace<TableCollation>(info, charset, block != nullptr ? *block : *charset.table_block, letter_case);
}

}  // namespace qv
