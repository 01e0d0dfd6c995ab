// What all connections of the test server share.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/wire/discovery.h"

namespace qv::test {

struct Settings {
    std::string name;
    std::optional<uint16_t> port;  // TCP/IP, where 0 is any free port
    bool discovery = false;        // answer datagrams on the default port
    std::optional<std::string> password;
    std::optional<int16_t> liveness_seconds;  // in place of what the client proposes
    uint16_t protocol_minor = 10;
};

class Server {
public:
    explicit Server(Settings settings) : settings{std::move(settings)} {}

    // A database's name is its file's base name unless one is given.
    void add_database(const std::string& file, const std::string& name = {});

    // The file of the database of that name; without a name, of the first.
    [[nodiscard]] std::optional<std::string> find_database(const std::string& name) const;
    [[nodiscard]] std::vector<std::string> database_names() const;

    Settings settings;
    std::atomic<uint32_t> last_connection_number = 0;

private:
    mutable std::mutex lock_;
    std::vector<std::pair<std::string, std::string>> databases_;
};

std::string lower_case(std::string text);
std::string base_name(const std::string& file);

// The pairs of a login or connection string, by their keys in lower case.
std::map<std::string, std::string> parse_pairs(const std::string& text);

}  // namespace qv::test
