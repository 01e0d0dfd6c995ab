// Named sections of key=value entries, and the interface of the places that keep them. Section names and keys are
// compared ignoring case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct ProfileEntry {
    std::string key;
    // Stores always give a value; an item of an option list may have none.
    std::optional<std::string> value;

    friend bool operator==(const ProfileEntry&, const ProfileEntry&) = default;
};

struct ProfileSection {
    std::string name;
    // In stored order; a key may occur more than once.
    std::vector<ProfileEntry> entries{};

    friend bool operator==(const ProfileSection&, const ProfileSection&) = default;
};

// The first entry with that key, or null.
[[nodiscard]] const ProfileEntry* profile_section_find_entry(const ProfileSection& section, std::string_view key);

// The value of the first entry with that key, or null. It is valid until the section changes.
[[nodiscard]] const char* profile_section_get(const ProfileSection& section, std::string_view key);

// Replaces the value of the first entry with that key, or appends an entry.
void profile_section_set(ProfileSection& section, std::string_view key, std::string_view value);

// A store takes no lock: threads that share one hold their own around every call.
class ProfileStore {
public:
    ProfileStore() = default;
    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;
    virtual ~ProfileStore() = default;

    // Opens the store for update, creating it when missing, or for reading only.
    [[nodiscard]] virtual bool open_rw() = 0;
    [[nodiscard]] virtual bool open_ro() = 0;

    // A copy of the first section of that name.
    [[nodiscard]] virtual std::optional<ProfileSection> get_section(std::string_view name) = 0;

    // Replaces every section of this one's name.
    [[nodiscard]] virtual bool put_section(const ProfileSection& section) = 0;

    // The names in stored order; nothing when the store cannot list them.
    [[nodiscard]] virtual std::optional<std::vector<std::string>> section_names() = 0;

    // Removes every section of that name.
    [[nodiscard]] virtual bool remove_section(std::string_view name) = 0;

    virtual void close() = 0;

    [[nodiscard]] virtual const std::string& path() const = 0;
};

}  // namespace qv
