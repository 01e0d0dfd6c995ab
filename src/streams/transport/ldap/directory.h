// The server directory in LDAP. directory.cpp has the settings and the connection, lookup.cpp the reading of entries
// and registration.cpp their writing.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "streams/transport/ldap/server_directory.h"
#include "streams/transport/ldap/session.h"
#include "utils/profile_store.h"

namespace qv {

// Every operation makes a connection of its own, and all but unregistering and refreshing read the settings again.
class c_ldap_directory final : public c_srv_directory {
public:
    // The settings file is looked for like any file of the product; without a name it is twldap.ini.
    explicit c_ldap_directory(const std::optional<std::string>& settings_file = std::nullopt);

    [[nodiscard]] directory_result load_settings();

    // Whether the directory can be used, and whether it keeps the stamps by which stale entries are told.
    [[nodiscard]] directory_result check(bool& has_timestamps);

    void unbind() override { session_.unbind(); }
    [[nodiscard]] bool settings_ok() override { return load_settings() == directory_result::ok; }
    [[nodiscard]] directory_result register_server(std::string_view name, std::span<const c_net_addr> addresses,
                                                   bool& replaced) override;
    directory_result unregister_server() override;
    [[nodiscard]] directory_result refresh() override;
    [[nodiscard]] directory_result lookup_server(std::string_view name, std::vector<c_net_addr>& addresses) override;
    [[nodiscard]] directory_result list_servers(c_srv_list& servers) override;
    [[nodiscard]] directory_result get_attribute(std::string_view name, const char* attribute,
                                                 std::span<char> value) override;

    // For the caller's message about a result. The container's DN is settled by its first use.
    [[nodiscard]] const std::string& settings_file() const { return settings_file_; }
    [[nodiscard]] const std::string& container_dn();
    [[nodiscard]] std::string_view failed_call() const { return last_failure_.call; }
    [[nodiscard]] std::string error_text() const { return session_.error_text(last_failure_.code); }
    [[nodiscard]] std::optional<std::string> server_error_text() const { return session_.server_error_text(); }

private:
    struct Failure {
        std::string_view call;
        ldap_code code = ldap_code::success;
    };

    using AttributeNames = std::vector<const char*>;

    void read_settings(const ProfileSection& section);

    // Forgets the last operation's failure and connection. False when the library is unavailable.
    [[nodiscard]] bool begin_operation();

    // Unbinds, unless the server may still be asked why a call failed.
    [[nodiscard]] directory_result end_operation(directory_result result);

    // Begins an operation, reads the settings and connects with the credentials that they then hold.
    [[nodiscard]] directory_result open(const LdapCredentials& credentials);
    [[nodiscard]] directory_result connect(const LdapCredentials& credentials);
    [[nodiscard]] bool is_active_directory();

    // Keeps the call and its code for the caller's message, unless it succeeded.
    [[nodiscard]] directory_result result_of(std::string_view call, ldap_code code,
                                             directory_result failure = directory_result::call_failed);

    // A base that does not exist holds no entries, which is no failure.
    [[nodiscard]] directory_result result_of_search(const LdapFindings& findings);

    [[nodiscard]] directory_result find_container(AttributeNames attributes, LdapEntry& container);
    [[nodiscard]] LdapFindings search_servers(std::optional<std::string_view> name, AttributeNames attributes);
    [[nodiscard]] directory_result take_only_entry(LdapFindings findings, LdapEntry& entry);

    // Begins an operation, fetches one server's entry and unbinds. Without an attribute, the addresses and stamps.
    [[nodiscard]] directory_result read_entry(std::string_view name, const char* attribute, LdapEntry& entry);

    [[nodiscard]] const char* address_attribute() const;
    [[nodiscard]] AttributeNames addresses_and_stamps() const;
    [[nodiscard]] bool is_stale(const LdapEntry& entry) const;

    [[nodiscard]] directory_result make_way_for(std::string_view name, std::span<const c_net_addr> addresses,
                                                bool& replaced);
    [[nodiscard]] directory_result add_entry(std::string_view name, std::span<const c_net_addr> addresses);
    [[nodiscard]] directory_result delete_entry(std::string_view name);
    [[nodiscard]] directory_result touch_entry(std::string_view name);
    [[nodiscard]] directory_result modify_entry(std::string_view name, ldap_change change,
                                                const LdapAttribute& attribute);

    const std::string settings_file_;
    std::optional<std::string> base_dn_;
    LdapCredentials reader_;
    LdapCredentials writer_;
    bool force_register_ = false;

    LdapSession session_;
    std::string container_dn_;
    Failure last_failure_;
    bool active_directory_ = false;  // once seen, for the object's life
};

}  // namespace qv
