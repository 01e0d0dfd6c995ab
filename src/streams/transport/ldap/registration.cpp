// The LDAP directory's writing of server entries, by which a server publishes itself.
#include <algorithm>
#include <utility>

#include "streams/transport/ldap/directory.h"
#include "streams/transport/ldap/entry_format.h"
#include "streams/transport/net/address_text.h"

namespace qv {
namespace {

using enum directory_result;

// True of an entry that the server with these addresses left behind when it last ran.
bool lists_only(std::span<const std::string> listed, std::span<const c_net_addr> addresses) {
    return !listed.empty() && std::ranges::all_of(listed, [addresses](const std::string& text) {
        const c_net_addr address = net_resolve(text);
        return std::ranges::any_of(addresses, [&](const c_net_addr& own) {
            return own.equals(address) && own.get_port() == address.get_port();
        });
    });
}

std::vector<std::string> texts_of(std::span<const c_net_addr> addresses) {
    std::vector<std::string> texts;
    for (const c_net_addr& address : addresses) {
        texts.push_back(to_text(address, {address_form::with_port, address_form::without_scope}));
    }
    return texts;
}

}  // namespace

directory_result c_ldap_directory::register_server(std::string_view name, std::span<const c_net_addr> addresses,
                                                   bool& replaced) {
    replaced = false;
    if (!session_.available()) return library_unavailable;
    if (addresses.empty()) return no_address;

    // An earlier entry that cannot be removed is left to go stale.
    unregister_server();
    registered_name_.reset();

    LdapEntry container;
    directory_result result = open(writer_);
    if (result == ok) result = find_container({}, container);
    if (result == ok) result = force_register_ ? delete_entry(name) : make_way_for(name, addresses, replaced);
    if (result == ok) result = add_entry(name, addresses);
    if (result == ok) registered_name_ = name;
    return end_operation(result);
}

// Removes an entry of that name that is the same server's or stale.
directory_result c_ldap_directory::make_way_for(std::string_view name, std::span<const c_net_addr> addresses,
                                                bool& replaced) {
    LdapEntry entry;
    const directory_result result = take_only_entry(search_servers(name, addresses_and_stamps()), entry);
    if (result != ok) return result == no_entry ? ok : result;

    if (!lists_only(entry.values(address_attribute()), addresses)) {
        if (!is_stale(entry)) return name_taken;
        replaced = true;
    }
    return delete_entry(name);
}

directory_result c_ldap_directory::add_entry(std::string_view name, std::span<const c_net_addr> addresses) {
    const LdapAttribute address_values{address_attribute(), texts_of(addresses)};

    // Active Directory's class requires a presentation address, and gets the real ones in a second step.
    const LdapAttribute attributes[] = {
        {ldap_attribute::object_class, {active_directory_ ? active_directory_server_class : ldap_server_class, "top"}},
        {ldap_attribute::common_name, {std::string{name}}},
        {ldap_attribute::description, {ldap_server_description()}},
        active_directory_ ? LdapAttribute{ldap_attribute::presentation_address, {" "}} : address_values,
    };
    const ldap_code code = session_.add(ldap_server_dn(name, container_dn()), attributes);
    if (code == ldap_code::already_exists) return name_taken;

    const directory_result result = result_of("ldap_add_s", code);
    return result == ok && active_directory_ ? modify_entry(name, ldap_change::add, address_values) : result;
}

directory_result c_ldap_directory::delete_entry(std::string_view name) {
    return result_of("ldap_delete_s", session_.remove(ldap_server_dn(name, container_dn())));
}

directory_result c_ldap_directory::modify_entry(std::string_view name, ldap_change change,
                                                const LdapAttribute& attribute) {
    return result_of("ldap_modify_s", session_.modify(ldap_server_dn(name, container_dn()), change, attribute));
}

directory_result c_ldap_directory::unregister_server() {
    if (!begin_operation()) return library_unavailable;
    if (!registered_name_) return ok;

    const std::string& name = *registered_name_;
    directory_result result = connect(writer_);
    if (result == ok) result = delete_entry(name);
    if (result == ok) registered_name_.reset();
    return end_operation(result);
}

directory_result c_ldap_directory::refresh() {
    if (!begin_operation()) return library_unavailable;
    if (!registered_name_) return not_registered;

    const std::string& name = *registered_name_;
    const directory_result result = connect(writer_);
    return end_operation(result == ok ? touch_entry(name) : result);
}

// Rewrites the description, which moves the entry's stamp.
directory_result c_ldap_directory::touch_entry(std::string_view name) {
    const auto describe = [&](std::string text) {
        return modify_entry(name, ldap_change::replace, {ldap_attribute::description, {std::move(text)}});
    };
    LdapFindings findings = search_servers(name, {});
    LdapEntry entry;
    directory_result result = result_of("ldap_search_s", findings.code);
    if (result == ok) result = take_only_entry(std::move(findings), entry);

    // Active Directory ignores a change to the value that is there already.
    if (result == ok && active_directory_) result = describe("TWL");
    return result == ok ? describe(ldap_server_description()) : result;
}

}  // namespace qv
