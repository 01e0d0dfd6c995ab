/*
 * Finds charsets by name or code page with a linear search of the charset table. A name is
 * compared loosely with each blank-separated alias of a row, and the alias's exact spelling then
 * tells which standards use it.
 */
#include "utils/etc/charset.h"

#include <algorithm>

#include "utils/etc/find_row.h"
#include "utils/strings.h"

namespace qv {
namespace {

void skip_separators(std::string_view& name) {
    // A name with nothing but separators left gives npos, which min() turns into its whole length.
    name.remove_prefix(std::min(name.find_first_not_of(" -_"), name.size()));
}

std::string_view take_alias(std::string_view& aliases) {
    const std::string_view alias = aliases.substr(0, aliases.find(' '));
    aliases.remove_prefix(std::min(alias.size() + 1, aliases.size()));
    return alias;
}

Flags<naming_standard> standards_of(const CharsetNames& names, std::string_view alias) {
    Flags<naming_standard> standards;
    standards.set(naming_standard::primary, alias == names.primary);
    standards.set(naming_standard::registered, alias == names.registered);
    standards.set(naming_standard::mime, alias == names.mime);
    standards.set(naming_standard::icu, alias == names.icu);
    standards.set(naming_standard::java, alias == names.java);
    standards.set(naming_standard::product, alias == names.short_name);
    // An alias can carry several standards at once; `other` is set only when it matches none of
    // the names.
    return standards.empty() ? naming_standard::other : standards;
}

}  // namespace

// Separators are skipped before each comparison and at the end, so "UTF-8" equals "utf8 ". Other
// punctuation counts.
bool charset_name_equal(std::string_view left, std::string_view right) {
    for (;; left.remove_prefix(1), right.remove_prefix(1)) {
        skip_separators(left);
        skip_separators(right);
        if (left.empty() || right.empty()) return left.empty() && right.empty();
        if (ascii_lower(left.front()) != ascii_lower(right.front())) return false;
    }
}

bool charset_has_alias(const CharsetInfo& charset, std::string_view name, Flags<naming_standard> standards) {
    for (std::string_view aliases = charset.aliases; !aliases.empty();) {
        const std::string_view alias = take_alias(aliases);
        // A loose match under the wrong standard does not end the search: with aliases "utf8
        // UTF-8" and primary name "UTF-8", only the second alias satisfies a search for primary
        // names.
        if (charset_name_equal(alias, name) && standards_of(charset.names, alias).has_any(standards)) return true;
    }
    return false;
}

const CharsetInfo* charset_by_name(std::string_view name, Flags<naming_standard> standards) {
    return find_row(charset_table(), [&](const CharsetInfo& row) { return charset_has_alias(row, name, standards); });
}

const CharsetInfo* charset_by_codepage(int32_t code_page) {
    return find_row(charset_table(), [&](const CharsetInfo& row) { return row.code_page == code_page; });
}

}  // namespace qv
