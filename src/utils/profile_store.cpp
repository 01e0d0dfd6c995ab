#include "utils/profile_store.h"

#include <algorithm>

#include "utils/os/ansi_text.h"

namespace qv {
namespace {

auto find_entry(auto& entries, std::string_view key) {
    return std::ranges::find_if(entries,
                                [&](const ProfileEntry& entry) { return equal_ignoring_case(entry.key, key); });
}

}  // namespace

const ProfileEntry* profile_section_find_entry(const ProfileSection& section, std::string_view key) {
    const auto entry = find_entry(section.entries, key);
    return entry != section.entries.end() ? &*entry : nullptr;
}

const char* profile_section_get(const ProfileSection& section, std::string_view key) {
    const ProfileEntry* entry = profile_section_find_entry(section, key);
    return entry != nullptr && entry->value ? entry->value->c_str() : nullptr;
}

void profile_section_set(ProfileSection& section, std::string_view key, std::string_view value) {
    if (const auto entry = find_entry(section.entries, key); entry != section.entries.end()) {
        entry->value = std::string{value};
    } else {
        section.entries.push_back({std::string{key}, std::string{value}});
    }
}

}  // namespace qv
