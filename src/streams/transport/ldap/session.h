// One connection to a directory server, in C++ values. Every call blocks for as long as the server takes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ldap;
struct ldapmsg;

namespace qv {

struct ldap_function_table;

// The answers that mean something here; the directory has many more.
enum class ldap_code : uint32_t { success = 0, partial_results = 9, no_such_object = 32, already_exists = 68 };

enum class ldap_scope : uint8_t { base = 0, one_level = 1 };
enum class ldap_change : uint8_t { add = 0, replace = 2 };

// Neither is needed for an anonymous bind.
struct LdapCredentials {
    std::optional<std::string> dn;
    std::optional<std::string> password;
};

struct LdapAttribute {
    const char* name;
    std::vector<std::string> values;
};

struct LdapEntry {
    // Empty when the entry lacks the attribute or the search did not ask for it.
    [[nodiscard]] std::span<const std::string> values(std::string_view attribute) const;

    std::optional<std::string> dn;
    std::vector<LdapAttribute> attributes;
};

struct LdapSearch {
    std::optional<std::string> base;
    ldap_scope scope = ldap_scope::one_level;
    std::string filter;

    // Without any, the search only tells which entries there are.
    std::vector<const char*> attributes;
};

struct LdapFindings {
    ldap_code code = ldap_code::success;
    std::vector<LdapEntry> entries;  // only after success
};

// Keeps the LDAP library loaded. Partial results are reported as success.
class LdapSession {
public:
    LdapSession();
    LdapSession(const LdapSession&) = delete;
    LdapSession& operator=(const LdapSession&) = delete;
    ~LdapSession();

    [[nodiscard]] bool available() const { return library_ != nullptr; }

    // In place of the connection it had; the library must be available. Without a host the system chooses one.
    [[nodiscard]] bool open(const std::optional<std::string>& host, uint16_t port);

    // Why this thread's open has just failed.
    [[nodiscard]] ldap_code open_error() const;

    // Harmless without a connection.
    void unbind();

    // These need an open connection.
    [[nodiscard]] ldap_code bind(const LdapCredentials& credentials);
    [[nodiscard]] LdapFindings search(const LdapSearch& request);
    [[nodiscard]] ldap_code add(const std::string& dn, std::span<const LdapAttribute> attributes);
    [[nodiscard]] ldap_code modify(const std::string& dn, ldap_change change, const LdapAttribute& attribute);
    [[nodiscard]] ldap_code remove(const std::string& dn);

    // The library's words for a code; empty when it is unavailable.
    [[nodiscard]] std::string error_text(ldap_code code) const;

    // What the server said about the last failure on the open connection, if anything.
    [[nodiscard]] std::optional<std::string> server_error_text() const;

private:
    [[nodiscard]] LdapEntry copy_entry(ldapmsg* entry, std::span<const char* const> attributes) const;

    // Copies and frees a text that the library has allocated.
    [[nodiscard]] std::optional<std::string> take_text(char* text) const;

    const ldap_function_table* const library_;
    ldap* connection_ = nullptr;
};

}  // namespace qv
