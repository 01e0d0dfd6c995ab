#include "utils/dsn_store.h"

#include <algorithm>

#include "utils/os/ansi_text.h"
#include "utils/os/registry.h"

namespace qv {
namespace {

constexpr const char* data_sources_key = R"(Software\ODBC\ODBC.INI\)";
constexpr const char* data_source_list = "ODBC Data Sources";
constexpr const char* default_driver = "Tarnwell 10";

std::optional<odbc_config_mode> find_data_source(const std::string& name) {
    const std::string key = data_sources_key + name;
    if (registry_key_exists(registry_root::current_user, key)) return odbc_config_mode::user;
    if (registry_key_exists(registry_root::local_machine, key)) return odbc_config_mode::system;
    return std::nullopt;
}

// Null for an empty value.
const char* value_of(const ProfileEntry& entry) {
    return entry.value && !entry.value->empty() ? entry.value->c_str() : nullptr;
}

const ProfileEntry* find_driver(const ProfileSection& section) {
    for (const ProfileEntry& entry : section.entries) {
        if (equal_ignoring_case(entry.key, "Driver") && value_of(entry) != nullptr) return &entry;
    }
    return nullptr;
}

}  // namespace

DsnStore::DsnStore(std::string_view name, odbc_config_mode mode)
    : name_{name}, mode_{mode}, config_{odbc_config_acquire()} {}

bool DsnStore::open_rw() {
    return static_cast<bool>(config_);
}

bool DsnStore::open_ro() {
    return open_rw();
}

std::optional<ProfileSection> DsnStore::get_section(std::string_view name) {
    return config_ ? dsn_read_entries(std::string{name}) : std::nullopt;
}

bool DsnStore::put_section(const ProfileSection& section) {
    if (!config_) return false;
    dsn_remove(section.name);
    return dsn_write(section) && dsn_read_entries(section.name);
}

std::optional<std::vector<std::string>> DsnStore::section_names() {
    const std::optional<ProfileSection> list = get_section(data_source_list);
    if (!list) return std::nullopt;
    std::vector<std::string> names(list->entries.size());
    std::ranges::transform(list->entries, names.begin(), &ProfileEntry::key);
    return names;
}

bool DsnStore::remove_section(std::string_view name) {
    return config_ && dsn_remove(std::string{name});
}

std::optional<ProfileSection> DsnStore::dsn_read_entries(const std::string& data_source) {
    if (mode_ == odbc_config_mode::both) {
        const std::optional<odbc_config_mode> found = find_data_source(data_source);
        if (!found) return std::nullopt;
        mode_ = *found;
    }
    const OdbcModeScope scope{*config_, mode_};
    const std::optional<std::string> keys = config_->read(data_source.c_str(), nullptr, name_.c_str());
    if (!keys) return std::nullopt;

    ProfileSection section{.name = data_source};
    for (size_t start = 0; start < keys->size() && (*keys)[start] != '\0';) {
        std::string key = &(*keys)[start];
        start += key.size() + 1;
        std::optional<std::string> value = config_->read(data_source.c_str(), key.c_str(), name_.c_str());
        if (!value) return std::nullopt;
        if (!value->empty()) section.entries.push_back({std::move(key), std::move(value)});
    }
    if (section.entries.empty()) return std::nullopt;
    return section;
}

bool DsnStore::dsn_write(const ProfileSection& section) {
    const OdbcModeScope scope{*config_, mode_};
    const ProfileEntry* driver = find_driver(section);
    if (!config_->add_data_source(section.name.c_str(), driver != nullptr ? value_of(*driver) : default_driver)) {
        return false;
    }
    bool complete = true;
    for (const ProfileEntry& entry : section.entries) {
        if (&entry == driver) continue;
        const char* value = value_of(entry);
        const bool written = config_->write(section.name.c_str(), entry.key.c_str(), value, name_.c_str());
        // Removing a key that is not there may fail, and loses nothing.
        if (!written && value != nullptr) complete = false;
    }
    return complete;
}

bool DsnStore::dsn_remove(const std::string& data_source) {
    const OdbcModeScope scope{*config_, mode_};
    const bool removed = config_->remove_data_source(data_source.c_str());
    return !dsn_read_entries(data_source) && removed;
}

}  // namespace qv
