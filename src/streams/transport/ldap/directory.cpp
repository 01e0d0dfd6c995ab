#include "streams/transport/ldap/directory.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

#include "streams/transport/ldap/entry_format.h"
#include "utils/product_files.h"
#include "utils/profile_file.h"
#include "utils/value_words.h"

namespace qv {
namespace {

using enum directory_result;

constexpr uint16_t standard_ldap_port = 389;

std::optional<std::string> text_setting(const ProfileSection& section, std::string_view key) {
    const char* const value = profile_section_get(section, key);
    return value != nullptr ? std::optional<std::string>{value} : std::nullopt;
}

// The leading digits, cut to the width of the setting, which stays as it is when the key is absent.
template <class Number>
void read_number(const ProfileSection& section, std::string_view key, Number& setting) {
    const std::optional<std::string> text = text_setting(section, key);
    if (!text) return;
    uint64_t value = 0;
    std::from_chars(text->data(), text->data() + text->size(), value);
    setting = static_cast<Number>(value);
}

}  // namespace

c_ldap_directory::c_ldap_directory(const std::optional<std::string>& settings_file)
    : c_srv_directory{directory_kind::ldap}, settings_file_{settings_file.value_or("twldap.ini")} {}

directory_result c_ldap_directory::load_settings() {
    const std::optional<std::string> path = product_file_find(settings_file_);
    if (!path) return settings_not_found;
    if (!session_.available()) return library_unavailable;

    ProfileFile file{*path};
    const bool opened = file.open_ro();
    const std::optional<ProfileSection> section = opened ? file.get_section("LDAP") : std::nullopt;

    // A file that has become unusable leaves no server and no credentials behind.
    read_settings(section.value_or(ProfileSection{}));
    if (!section) return opened ? settings_without_section : settings_unreadable;
    settings_loaded_ = true;
    return ok;
}

void c_ldap_directory::read_settings(const ProfileSection& section) {
    server_ = text_setting(section, "server");
    base_dn_ = text_setting(section, "basedn");
    writer_ = {text_setting(section, "authdn"), text_setting(section, "password")};
    reader_ = {text_setting(section, "read_authdn"), text_setting(section, "read_password")};
    read_number(section, "port", port_);
    read_number(section, "search_timeout", search_timeout_);
    read_number(section, "update_timeout", update_timeout_);

    static constexpr std::string_view affirmatives[] = {"ON", "1", "YES", "TRUE"};
    const std::optional<std::string> force = text_setting(section, "force_register");
    if (force && bool_word_match(*force, affirmatives, word_match::whole)) force_register_ = true;
}

const std::string& c_ldap_directory::container_dn() {
    if (container_dn_.empty()) container_dn_ = ldap_container_dn(base_dn_);
    return container_dn_;
}

bool c_ldap_directory::begin_operation() {
    last_failure_ = {};
    unbind();
    return session_.available();
}

directory_result c_ldap_directory::end_operation(directory_result result) {
    if (result != call_failed && result != bind_failed) unbind();
    return result;
}

directory_result c_ldap_directory::open(const LdapCredentials& credentials) {
    if (!begin_operation()) return library_unavailable;
    const directory_result result = load_settings();
    return result == ok ? connect(credentials) : result;
}

directory_result c_ldap_directory::connect(const LdapCredentials& credentials) {
    if (port_ == 0) port_ = standard_ldap_port;
    if (!session_.open(server_, port_)) {
        last_failure_ = {"ldap_init", session_.open_error()};
        return init_failed;
    }
    const directory_result result = result_of("ldap_simple_bind_s", session_.bind(credentials), bind_failed);
    if (result == ok && is_active_directory()) active_directory_ = true;
    return result;
}

// A server that does not show its root entry is taken for an ordinary one.
bool c_ldap_directory::is_active_directory() {
    constexpr const char* capabilities = "supportedCapabilities";
    constexpr std::string_view active_directory_capability = "1.2.840.113556.1.4.800";

    const LdapFindings root = session_.search(
        {.base = "", .scope = ldap_scope::base, .filter = "(objectClass=*)", .attributes = {capabilities}});
    return !root.entries.empty() &&
           std::ranges::count(root.entries.front().values(capabilities), active_directory_capability) != 0;
}

directory_result c_ldap_directory::result_of(std::string_view call, ldap_code code, directory_result failure) {
    if (code == ldap_code::success) return ok;
    last_failure_ = {call, code};
    return failure;
}

directory_result c_ldap_directory::result_of_search(const LdapFindings& findings) {
    return findings.code == ldap_code::no_such_object ? ok : result_of("ldap_search_s", findings.code);
}

directory_result c_ldap_directory::find_container(AttributeNames attributes, LdapEntry& container) {
    LdapFindings findings =
        session_.search({.base = base_dn_, .filter = ldap_container_filter(), .attributes = std::move(attributes)});
    if (result_of_search(findings) != ok) return call_failed;
    if (findings.entries.empty()) return no_container;
    container = std::move(findings.entries.front());
    return ok;
}

directory_result c_ldap_directory::check(bool& has_timestamps) {
    using namespace ldap_attribute;
    LdapEntry container;
    directory_result result = open(reader_);
    if (result == ok) result = find_container({object_class, modified, created}, container);
    has_timestamps = !container.values(created).empty() && !container.values(modified).empty();
    return end_operation(result);
}

}  // namespace qv
