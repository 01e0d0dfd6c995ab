// The system's LDAP client library, which stays loaded for as long as anyone uses it.
#pragma once

// clang-format off
#include <windows.h>
#include <winldap.h>
// clang-format on

namespace qv {

// A library that lacks any of these counts as missing, whether or not the entry is ever called.
struct ldap_function_table {
    decltype(&::ldap_add_s) ldap_add_s = nullptr;
    decltype(&::ldap_count_entries) ldap_count_entries = nullptr;
    decltype(&::ldap_delete_s) ldap_delete_s = nullptr;
    decltype(&::ldap_err2string) ldap_err2string = nullptr;
    decltype(&::ldap_first_entry) ldap_first_entry = nullptr;
    decltype(&::ldap_get_dn) ldap_get_dn = nullptr;
    decltype(&::ldap_get_option) ldap_get_option = nullptr;
    decltype(&::ldap_get_values) ldap_get_values = nullptr;
    decltype(&::ldap_init) ldap_init = nullptr;
    decltype(&::ldap_memfree) ldap_memfree = nullptr;
    decltype(&::ldap_modify_s) ldap_modify_s = nullptr;
    decltype(&::ldap_msgfree) ldap_msgfree = nullptr;
    decltype(&::ldap_next_entry) ldap_next_entry = nullptr;
    decltype(&::ldap_search_s) ldap_search_s = nullptr;
    decltype(&::ldap_set_option) ldap_set_option = nullptr;
    decltype(&::ldap_simple_bind_s) ldap_simple_bind_s = nullptr;
    decltype(&::ldap_unbind_s) ldap_unbind_s = nullptr;
    decltype(&::ldap_value_free) ldap_value_free = nullptr;
    decltype(&::ldap_perror) ldap_perror = nullptr;
    decltype(&::LdapGetLastError) LdapGetLastError = nullptr;
};

// Counts a user, who must call ldap_library_release. Null, with nobody counted, when the library is unavailable; it
// is then not tried again while the process lives.
[[nodiscard]] const ldap_function_table* ldap_library_acquire();
void ldap_library_release();

}  // namespace qv
