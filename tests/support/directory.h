// The throw-away LDAP directories that the rig starts for the directory tests, seen through the system's LDAP client
// and not through QVLIB. A program that includes this links wldap32.
//
// Tests run beside each other against the same directories, so each works below a base DN of its own.
#pragma once

// clang-format off
#include <windows.h>
#include <winldap.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/environment.h"

namespace qv::test {

// An ordinary directory on the standard port, and one that presents itself as Active Directory.
inline constexpr uint16_t plain_directory_port = 389;
inline constexpr uint16_t active_directory_port = 3389;

inline constexpr const char* directory_suffix = "dc=qv,dc=test";
inline constexpr const char* directory_admin_dn = "cn=admin,dc=qv,dc=test";

// Made afresh for each run.
inline std::string directory_password() {
    std::string password = read_file(build_path("directory\\admin.pw"));
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
    return password;
}

using DirectoryAttributes = std::vector<std::pair<std::string, std::vector<std::string>>>;

class DirectoryAdmin {
public:
    explicit DirectoryAdmin(uint16_t port = plain_directory_port)
        : connection_{ldap_initA(const_cast<char*>("127.0.0.1"), port)} {
        const std::string password = directory_password();
        EXPECT_FALSE(password.empty()) << "the directories have not been started";
        EXPECT_NE(connection_, nullptr);
        if (connection_ == nullptr) return;
        ULONG version = LDAP_VERSION3;
        ldap_set_option(connection_, LDAP_OPT_PROTOCOL_VERSION, &version);
        EXPECT_EQ(ldap_simple_bind_sA(connection_, const_cast<char*>(directory_admin_dn),
                                      const_cast<char*>(password.c_str())),
                  LDAP_SUCCESS);
    }
    DirectoryAdmin(const DirectoryAdmin&) = delete;
    DirectoryAdmin& operator=(const DirectoryAdmin&) = delete;
    ~DirectoryAdmin() {
        if (connection_ != nullptr) ldap_unbind_s(connection_);
    }

    // These return the directory's answer.
    ULONG add(const std::string& dn, const DirectoryAttributes& attributes) {
        std::vector<std::vector<char*>> values;
        std::vector<LDAPModA> changes;
        values.reserve(attributes.size());
        changes.reserve(attributes.size());
        std::vector<LDAPModA*> list;
        for (const auto& [name, texts] : attributes) {
            std::vector<char*>& pointers = values.emplace_back();
            for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
            pointers.push_back(nullptr);
            changes.push_back({LDAP_MOD_ADD, const_cast<char*>(name.c_str()), {pointers.data()}});
            list.push_back(&changes.back());
        }
        list.push_back(nullptr);
        return ldap_add_sA(connection_, const_cast<char*>(dn.c_str()), list.data());
    }

    ULONG replace(const std::string& dn, const std::string& attribute, const std::string& value) {
        char* values[] = {const_cast<char*>(value.c_str()), nullptr};
        LDAPModA change{LDAP_MOD_REPLACE, const_cast<char*>(attribute.c_str()), {values}};
        LDAPModA* list[] = {&change, nullptr};
        return ldap_modify_sA(connection_, const_cast<char*>(dn.c_str()), list);
    }

    ULONG remove(const std::string& dn) { return ldap_delete_sA(connection_, const_cast<char*>(dn.c_str())); }

    // Nothing when there is no such entry; no values when it lacks the attribute.
    std::optional<std::vector<std::string>> values(const std::string& dn, const std::string& attribute) {
        char* wanted[] = {const_cast<char*>(attribute.c_str()), nullptr};
        LDAPMessage* result = nullptr;
        const ULONG answer = ldap_search_sA(connection_, const_cast<char*>(dn.c_str()), LDAP_SCOPE_BASE,
                                            const_cast<char*>("(objectClass=*)"), wanted, FALSE, &result);
        std::optional<std::vector<std::string>> found;
        LDAPMessage* entry = answer == LDAP_SUCCESS ? ldap_first_entry(connection_, result) : nullptr;
        if (entry != nullptr) {
            found.emplace();
            if (char** texts = ldap_get_valuesA(connection_, entry, wanted[0])) {
                for (char** text = texts; *text != nullptr; ++text) found->emplace_back(*text);
                ldap_value_freeA(texts);
            }
        }
        if (result != nullptr) ldap_msgfree(result);
        return found;
    }

    // A base DN of the test's own with the container of server entries below it, which the test may fill.
    std::string make_base(const std::string& name) {
        const std::string base = "ou=" + name + "," + directory_suffix;
        EXPECT_EQ(add(base, {{"objectClass", {"organizationalUnit"}}, {"ou", {name}}}), LDAP_SUCCESS);
        EXPECT_EQ(add(container_of(base), {{"objectClass", {"organizationalUnit"}}, {"ou", {"OrlimarTWL"}}}),
                  LDAP_SUCCESS);
        return base;
    }

    static std::string container_of(const std::string& base) { return "ou=OrlimarTWL," + base; }

    // An entry as a server would publish itself.
    ULONG add_server(const std::string& base, const std::string& name, const std::vector<std::string>& addresses) {
        return add("cn=" + name + "," + container_of(base), {{"objectClass", {"applicationProcess", "top"}},
                                                             {"cn", {name}},
                                                             {"description", {"Tarnwell Server"}},
                                                             {"l", addresses}});
    }

private:
    LDAP* connection_;
};

// The text of twldap.ini for a directory on 127.0.0.1, with more lines of the section.
inline std::string directory_settings(const std::string& base, const std::string& more = "",
                                      uint16_t port = plain_directory_port) {
    std::string text = "[LDAP]\nserver=127.0.0.1\nbasedn=" + base + "\n";
    if (port != plain_directory_port) text += "port=" + std::to_string(port) + "\n";
    text += "authdn=" + std::string{directory_admin_dn} + "\npassword=" + directory_password() + "\n";
    return text + more;
}

}  // namespace qv::test
