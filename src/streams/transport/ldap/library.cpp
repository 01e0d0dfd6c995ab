#include "streams/transport/ldap/library.h"

#include <cstdint>
#include <utility>

#include "utils/os/library.h"
#include "utils/os/lock.h"

namespace qv {
namespace {

// Guards the count of users, and is taken before the library lock.
CriticalSection ldap_users_lock;
uint32_t user_count = 0;

// Guards the rest. The module has no owner, because no library may be freed by a static destructor.
CriticalSection ldap_library_lock;
bool attempted = false;
module_handle loaded_module = nullptr;
ldap_function_table functions;

bool bind_entries(ldap_function_table& table, const DynamicLibrary& library) {
#define QV_BIND(entry) library.bind(table.entry, #entry)
    return QV_BIND(ldap_add_s) && QV_BIND(ldap_count_entries) && QV_BIND(ldap_delete_s) && QV_BIND(ldap_err2string) &&
           QV_BIND(ldap_first_entry) && QV_BIND(ldap_get_dn) && QV_BIND(ldap_get_option) && QV_BIND(ldap_get_values) &&
           QV_BIND(ldap_init) && QV_BIND(ldap_memfree) && QV_BIND(ldap_modify_s) && QV_BIND(ldap_msgfree) &&
           QV_BIND(ldap_next_entry) && QV_BIND(ldap_search_s) && QV_BIND(ldap_set_option) &&
           QV_BIND(ldap_simple_bind_s) && QV_BIND(ldap_unbind_s) && QV_BIND(ldap_value_free) && QV_BIND(ldap_perror) &&
           QV_BIND(LdapGetLastError);
#undef QV_BIND
}

bool ldap_dir_load_library() {
    const Locked guard{ldap_library_lock};
    if (std::exchange(attempted, true)) return loaded_module != nullptr;

    ldap_function_table table;
    DynamicLibrary library = dll_load("wldap32.dll");
    if (!library || !bind_entries(table, library)) return false;
    functions = table;
    loaded_module = library.release();
    return true;
}

void ldap_dir_unload_library() {
    const Locked guard{ldap_library_lock};
    functions = {};
    dll_unload(std::exchange(loaded_module, nullptr));
    attempted = false;
}

}  // namespace

const ldap_function_table* ldap_library_acquire() {
    const Locked guard{ldap_users_lock};
    if (!ldap_dir_load_library()) return nullptr;
    ++user_count;
    return &functions;
}

void ldap_library_release() {
    const Locked guard{ldap_users_lock};
    if (--user_count == 0) ldap_dir_unload_library();
}

}  // namespace qv
