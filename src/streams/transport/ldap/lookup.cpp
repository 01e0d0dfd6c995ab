// The LDAP directory's reading of server entries.
#include <utility>

#include "streams/transport/ldap/directory.h"
#include "streams/transport/ldap/entry_format.h"
#include "streams/transport/net/address_text.h"
#include "streams/transport/net/network.h"
#include "utils/os/clock.h"
#include "utils/strings.h"

namespace qv {
namespace {

using enum directory_result;

DateTime utc_now() {
    constexpr int32_t seconds_per_minute = 60;
    PackedTimestamp now = packed_timestamp_now();
    now.minute_word = packed_timestamp_add_minutes(now.minute_word, -tz_bias_seconds() / seconds_per_minute);
    return packed_timestamp_to_datetime(now);
}

// False when the entry yields no name or no address. An address that does not resolve here is still listed, as the
// directory holds it: the server was published, and the caller shows what is known of it.
bool add_server_of(const LdapEntry& entry, const char* address_attribute, c_srv_list& servers) {
    std::optional<std::string> name = ldap_server_name_of(entry.dn.value_or(""));
    const std::span<const std::string> addresses = entry.values(address_attribute);
    if (!name || addresses.empty()) return false;

    const c_net_addr address = net_resolve(addresses.front());
    if (address.valid()) {
        servers.add({.port = address.get_port(), .name = std::move(name), .address = address});
    } else {
        servers.add({.name = std::move(name), .address_text = addresses.front()});
    }
    return true;
}

}  // namespace

const char* c_ldap_directory::address_attribute() const {
    return active_directory_ ? ldap_attribute::organizational_unit : ldap_attribute::locality;
}

c_ldap_directory::AttributeNames c_ldap_directory::addresses_and_stamps() const {
    return {address_attribute(), ldap_attribute::modified, ldap_attribute::created};
}

bool c_ldap_directory::is_stale(const LdapEntry& entry) const {
    const std::optional<std::string_view> stamp =
        ldap_staleness_stamp(entry.values(ldap_attribute::modified), entry.values(ldap_attribute::created));
    return stamp && ldap_stamp_is_stale(*stamp, search_timeout_, utc_now());
}

LdapFindings c_ldap_directory::search_servers(std::optional<std::string_view> name, AttributeNames attributes) {
    return session_.search(
        {.base = container_dn(), .filter = ldap_server_filter(name), .attributes = std::move(attributes)});
}

directory_result c_ldap_directory::take_only_entry(LdapFindings findings, LdapEntry& entry) {
    if (result_of_search(findings) != ok) return call_failed;
    if (findings.entries.size() != 1) return findings.entries.empty() ? no_entry : several_entries;
    entry = std::move(findings.entries.front());
    return ok;
}

directory_result c_ldap_directory::read_entry(std::string_view name, const char* attribute, LdapEntry& entry) {
    if (const directory_result result = open(reader_); result != ok) return result;
    LdapFindings findings =
        search_servers(name, attribute != nullptr ? AttributeNames{attribute} : addresses_and_stamps());
    unbind();
    return take_only_entry(std::move(findings), entry);
}

directory_result c_ldap_directory::lookup_server(std::string_view name, std::vector<c_net_addr>& addresses) {
    LdapEntry entry;
    if (const directory_result result = read_entry(name, nullptr, entry); result != ok) return result;
    if (is_stale(entry)) return stale;

    for (const std::string& text : entry.values(address_attribute())) {
        const c_net_addr address = net_resolve(text);
        if (address.valid() && (!address.is_ipv6() || net_have_ipv6())) addresses.push_back(address);
    }
    return addresses.empty() ? no_entry : ok;
}

directory_result c_ldap_directory::list_servers(c_srv_list& servers) {
    if (const directory_result result = open(reader_); result != ok) return result;
    const LdapFindings findings = search_servers(std::nullopt, addresses_and_stamps());

    directory_result result = result_of_search(findings);
    for (const LdapEntry& entry : findings.entries) {
        if (!is_stale(entry) && !add_server_of(entry, address_attribute(), servers)) result = no_entry;
    }
    return end_operation(result);
}

directory_result c_ldap_directory::get_attribute(std::string_view name, const char* attribute, std::span<char> value) {
    LdapEntry entry;
    if (const directory_result result = read_entry(name, attribute, entry); result != ok) return result;
    const std::span<const std::string> values = entry.values(attribute);
    if (values.empty()) return call_failed;
    str_copy_bounded(value, values.front());
    return ok;
}

}  // namespace qv
