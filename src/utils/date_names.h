// The names of days and months and the AM and PM texts, in the user's language and in English.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace qv {

class Collation;
class MessageSource;

// The names of one language. A name that the language lacks is empty.
struct DateNameSet {
    static constexpr size_t days_per_week = 7;
    static constexpr size_t months_per_year = 12;

    std::array<std::string, days_per_week> days;  // from Sunday
    std::array<std::string, days_per_week> short_days;
    std::array<std::string, months_per_year> months;
    std::array<std::string, months_per_year> short_months;
    std::array<std::string, 2> am_pm;
    std::array<std::string, 2> short_am_pm;

    friend bool operator==(const DateNameSet&, const DateNameSet&) = default;
};

// The built-in names, which are short enough for this to allocate nothing.
[[nodiscard]] DateNameSet english_date_names();

struct DateNames {
    // Starts without localised names. The collation, which may be null, must outlive this object.
    explicit DateNames(const Collation* names_collation) : collation{names_collation} {}

    // Measures and case-converts the localised names.
    const Collation* collation;
    DateNameSet localised;
    DateNameSet english = english_date_names();
};

// Fills the localised names from the messages, in the source's client charset.
void date_names_load(DateNames& names, const MessageSource& source);

// Forgets the localised names.
void date_names_unload(DateNames& names);

}  // namespace qv
