// A place where database servers publish their addresses under their names.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "streams/transport/discovery/server_list.h"
#include "streams/transport/net/address.h"

namespace qv {

enum class directory_kind : uint8_t { ldap = 1 };

enum class directory_result : uint8_t {
    ok = 0,
    init_failed = 1,
    name_taken = 2,
    no_entry = 3,  // or one without a usable name or address
    several_entries = 4,
    not_registered = 5,
    stale = 6,
    no_address = 7,  // to register
    library_unavailable = 8,
    no_container = 9,
    settings_not_found = 10,
    settings_unreadable = 11,
    settings_without_section = 12,
    bind_failed = 13,
    call_failed = 14,
};

// An object belongs to one thread, and needs the network layer to be started.
class c_srv_directory {
public:
    static constexpr uint32_t default_search_timeout = 600;
    static constexpr uint32_t default_update_timeout = 120;

    c_srv_directory(const c_srv_directory&) = delete;
    c_srv_directory& operator=(const c_srv_directory&) = delete;
    virtual ~c_srv_directory() = default;

    [[nodiscard]] directory_kind kind() const { return kind_; }

    // Where the directory itself is. A port of 0 becomes the standard one at the first use.
    [[nodiscard]] const std::optional<std::string>& server() const { return server_; }
    [[nodiscard]] uint16_t port() const { return port_; }

    [[nodiscard]] bool settings_loaded() const { return settings_loaded_; }
    [[nodiscard]] bool registered() const { return registered_name_.has_value(); }

    // The age in seconds from which an entry is stale; with 0 none is. A value in the settings takes its place.
    c_srv_directory& set_search_timeout(uint32_t seconds) {
        search_timeout_ = seconds;
        return *this;
    }
    [[nodiscard]] uint32_t search_timeout() const { return search_timeout_; }

    // The seconds after which a server should refresh its entry.
    [[nodiscard]] uint32_t update_timeout() const { return update_timeout_; }

    // Drops the connection that a failed operation has left open.
    virtual void unbind() = 0;

    // Reads the settings again.
    [[nodiscard]] virtual bool settings_ok() = 0;

    // Publishes a server, in place of the one that this object registered before. `replaced` tells that another
    // server's stale entry had to go.
    [[nodiscard]] virtual directory_result register_server(std::string_view name, std::span<const c_net_addr> addresses,
                                                           bool& replaced) = 0;
    virtual directory_result unregister_server() = 0;

    // Keeps the registered server's entry from going stale.
    [[nodiscard]] virtual directory_result refresh() = 0;

    // Appends those addresses of the one live entry of that name that this machine can use.
    [[nodiscard]] virtual directory_result lookup_server(std::string_view name, std::vector<c_net_addr>& addresses) = 0;

    // Adds every live server at its first address. A malformed entry spoils the result, but not the others.
    [[nodiscard]] virtual directory_result list_servers(c_srv_list& servers) = 0;

    // Copies as much as fits of the first value of an attribute of a server's entry.
    [[nodiscard]] virtual directory_result get_attribute(std::string_view name, const char* attribute,
                                                         std::span<char> value) = 0;

protected:
    explicit c_srv_directory(directory_kind kind) : kind_{kind} {}

    const directory_kind kind_;
    std::optional<std::string> server_;
    uint16_t port_ = 0;
    bool settings_loaded_ = false;
    std::optional<std::string> registered_name_;
    uint32_t search_timeout_ = default_search_timeout;
    uint32_t update_timeout_ = default_update_timeout;
};

}  // namespace qv
