/*
 * Tries the word at one character start after another, stepping by the collation's character
 * length so that no match begins inside a multibyte character.
 */
#include "parameters/text_search.h"

#include "utils/etc/collation_storage.h"
#include "utils/os/ansi_text.h"

namespace qv {

std::optional<size_t> str_find_nocase(std::string_view text, std::string_view word, LocaleCache& locale) {
    const CollationStorage collation{&locale};
    for (std::string_view rest = text; rest.size() >= word.size();) {
        if (starts_with_ignoring_case(rest, word)) return text.size() - rest.size();
        rest.remove_prefix(collation->first_char(rest).size());
    }
    return std::nullopt;
}

}  // namespace qv
