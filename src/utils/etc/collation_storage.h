#pragma once

#include <cstddef>
#include <cstdint>

#include "utils/etc/collation.h"
#include "utils/etc/in_place.h"

namespace qv {

class LocaleCache;

// With the last two, nothing was built and the storage is as it was.
enum class collation_result : uint8_t { built, options_adjusted, wrong_charset, icu_unavailable };

// Always holds a collation, and uses no heap for it.
class CollationStorage {
public:
    // With a cache the client's default collation, without one the collation "C". Case and accents are ignored.
    explicit CollationStorage(LocaleCache* cache = nullptr);

    // Replaces the collation. A table-driven one serves only its own charset, and copies its tables from `block` when
    // that is given. An ICU-backed one needs the cache, which must outlive it.
    [[nodiscard]] collation_result construct(LocaleCache* cache, const CollationInfo& info, const CharsetInfo& charset,
                                             const CollationOptions& options, const TableBlock* block = nullptr);

    // Both replace the collation by the client's default one, which is table-driven and cannot fail. With
    // set_sensitivity, accents are ignored exactly when case is.
    void reinit_default(const CollationOptions& options);
    void set_sensitivity(case_option letter_case);

    // References are good until the collation is replaced.
    const Collation& operator*() const { return *collation_; }
    const Collation* operator->() const { return &*collation_; }

private:
    static constexpr size_t largest_collation = 1056;

    void build_table_collation(const CollationInfo& info, case_option letter_case, const TableBlock* block = nullptr);

    InPlace<Collation, largest_collation> collation_;
};

}  // namespace qv
