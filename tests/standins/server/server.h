// What all connections of the test server share.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/wire/channel.h"
#include "support/wire/discovery.h"

namespace qv::test {

// How a link ends that the server ends on purpose: over TCP/IP with a close or a reset, over shared memory with the
// close of the mailbox; or the server's process ends.
enum class link_end { close, reset, exit, spoil };

struct Settings {
    std::string name;
    bool default_server = false;
    bool auto_stop = false;        // with its last database
    std::optional<uint16_t> port;  // TCP/IP, where 0 is any free port
    bool discovery = false;        // answer datagrams on the default port
    std::optional<std::string> password;
    std::optional<int16_t> liveness_seconds;  // in place of what the client proposes
    uint16_t protocol_minor = 10;
    std::map<uint16_t, std::string> certificates;   // by encryption type: a file with the chain and the private key
    std::optional<std::string> tls_record;          // a file to which the bytes that came over TLS links are added
    std::optional<std::string> kerberos_principal;  // the server's, for Kerberos logins
    std::optional<std::string> end_marker;          // the link ends right behind a reply that holds this text
    link_end end_by = link_end::close;
};

struct DatabaseFile {
    std::string path;
    std::string name = {};  // by default the file's base name
    std::string key = {};
    bool auto_stop = false;  // with its last client
};

enum class stop_outcome { stopped, stopped_with_asker, in_use, not_running };

// A client is known by its channel.
class Server {
public:
    explicit Server(Settings settings) : settings{std::move(settings)} {}

    // False when its name is taken.
    bool add_database(DatabaseFile file);

    // The database of that name; without a name, the first.
    [[nodiscard]] std::optional<DatabaseFile> find_database(const std::string& name) const;
    [[nodiscard]] std::vector<std::string> database_names() const;

    // False when the database has stopped meanwhile. A client must leave before its channel goes.
    bool join(const std::string& database, const Channel& client);
    void leave(const Channel& client);

    // Unless it is unconditional, a stop is refused while other clients are logged in.
    stop_outcome stop_database(const std::string& name, const Channel& asker, bool unconditional);
    stop_outcome stop(const Channel& asker, bool unconditional);

    // The client that made the server stop, if one has. Its connection ends the process, once it has had its answer.
    [[nodiscard]] const Channel* stopped_by() const { return stopped_by_; }

    Settings settings;
    std::atomic<uint32_t> last_connection_number = 0;

    // Hides the server from new clients when it stops.
    std::function<void()> withdraw;

private:
    struct Running {
        DatabaseFile file;
        std::set<const Channel*> clients;

        [[nodiscard]] bool used_by_others(const Channel& asker) const { return clients.size() > clients.count(&asker); }
    };

    // Under the lock.
    std::vector<Running>::iterator named(const std::string& name);
    void unload(std::vector<Running>::iterator database, const Channel& cause);
    void begin_stop(const Channel& cause);

    mutable std::mutex lock_;
    std::vector<Running> databases_;
    std::atomic<const Channel*> stopped_by_ = nullptr;
};

std::string lower_case(std::string text);
std::string base_name(const std::string& file);

// The pairs of a login or connection string, by their keys in lower case.
std::map<std::string, std::string> parse_pairs(const std::string& text);

}  // namespace qv::test
