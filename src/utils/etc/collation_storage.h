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
    // See collation_init.
    explicit CollationStorage(LocaleCache* cache = nullptr);

    // References are good until the collation is replaced.
    const Collation& operator*() const { return *collation_; }
    const Collation* operator->() const { return &*collation_; }

private:
    friend collation_result collation_construct(CollationStorage& storage, LocaleCache* cache,
                                                const CollationInfo& info, const CharsetInfo& charset,
                                                const CollationOptions& options, const TableBlock* block);

    static constexpr size_t largest_collation = 1056;

    InPlace<Collation, largest_collation> collation_;
};

// Each of the following replaces the collation in the storage.

// A table-driven collation serves only its own charset, and copies its tables from `block` when that is given. An
// ICU-backed one needs the cache, which must outlive it.
[[nodiscard]] collation_result collation_construct(CollationStorage& storage, LocaleCache* cache,
                                                   const CollationInfo& info, const CharsetInfo& charset,
                                                   const CollationOptions& options, const TableBlock* block = nullptr);

// With a cache the client's default collation, without one the collation "C". Case and accents are ignored.
void collation_init(CollationStorage& storage, LocaleCache* cache);

// Both build the client's default collation, which is table-driven and so always built. With
// collation_set_sensitivity, accents are ignored exactly when case is.
[[nodiscard]] collation_result collation_reinit_default(CollationStorage& storage, const CollationOptions& options);
[[nodiscard]] collation_result collation_set_sensitivity(CollationStorage& storage, case_option letter_case);

}  // namespace qv
