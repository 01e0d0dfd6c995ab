#include "streams/server_cache.h"

#include "streams/port.h"
#include "utils/path.h"

namespace qv {
namespace {

constexpr size_t max_servers = 100;
constexpr std::string_view protocol_key = "Link";
constexpr std::string_view address_key = "Address";

std::string_view value_of(const ProfileSection& section, std::string_view key) {
    const char* value = profile_section_get(section, key);
    return value != nullptr ? value : "";
}

}  // namespace

ServerCache::ServerCache(std::string_view file_name)
    : file_name_{path_file_name(file_name)},
      file_{file_name,
            {.locate = file_name == file_name_, .folder = app_data_scope::all_users, .max_sections = max_servers}} {}

CachedServer ServerCache::lookup_server_cache(std::string_view server_name) {
    const Locked guard{lock_};
    if (!file_.open_ro()) return {};
    const std::optional<ProfileSection> section = file_.get_section(server_name);
    file_.close();
    if (!section) return {};
    return {.protocol = strm_protocol_id(value_of(*section, protocol_key)),
            .address = std::string{value_of(*section, address_key).substr(0, ConnectAttempt::max_address_length)}};
}

// A write that fails costs no more than a search at the next connect.
void ServerCache::update_server_cache(std::string_view server_name, const CachedServer& entry) {
    const Locked guard{lock_};
    if (!file_.open_rw()) return;
    if (entry.address.empty()) {
        static_cast<void>(file_.remove_section(server_name));
    } else {
        ProfileSection section = file_.get_section(server_name).value_or(ProfileSection{std::string{server_name}});
        profile_section_set(section, protocol_key, strm_protocol_name(entry.protocol));
        profile_section_set(section, address_key, entry.address);
        static_cast<void>(file_.put_section(section));
    }
    file_.close();
}

}  // namespace qv
