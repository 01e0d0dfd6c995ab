/*
 * Keeps the running databases with the channels logged in to each, and decides when a database or
 * the whole server stops. Every public method here takes the one lock, so the private helpers run
 * with it held and must not take it again. A stop comes from a client's request or from the last
 * client leaving, and both paths end in unload or begin_stop. Names are stored in lower case, and
 * lookups lower the name they are given.
 */
#include "server.h"

#include <filesystem>

namespace qv::test {

std::string lower_case(std::string text) {
    // tolower is undefined for negative values, so a byte above 127 has to pass through unsigned
    // char.
    for (char& letter : text) letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    return text;
}

std::string base_name(const std::string& file) {
    return lower_case(std::filesystem::path{file}.stem().string());
}

std::map<std::string, std::string> parse_pairs(const std::string& text) {
    std::map<std::string, std::string> pairs;
    // From "Name=Demo;Key='a;b''c'" this makes name with Demo and key with a;b'c: the quotes
    // protect the semicolon, and the doubled quote becomes one. A last piece without an equals
    // sign is dropped.
    for (size_t at = 0, equals = 0; (equals = text.find('=', at)) != std::string::npos; ++at) {
        std::string& value = pairs[lower_case(text.substr(at, equals - at))];
        bool quoted = false;
        for (at = equals + 1; at < text.size() && (quoted || text[at] != ';'); ++at) {
            if (text[at] != '\'') {
                value += text[at];
            } else if (quoted && text[at + 1] == '\'') {
                value += text[++at];
            } else {
                quoted = !quoted;
            }
        }
    }
    return pairs;
}

std::vector<Server::Running>::iterator Server::named(const std::string& name) {
    return std::ranges::find(databases_, lower_case(name), [](const Running& each) { return each.file.name; });
}

bool Server::add_database(DatabaseFile file) {
    file.name = file.name.empty() ? base_name(file.path) : lower_case(file.name);
    const std::lock_guard guard{lock_};
    if (named(file.name) != databases_.end()) return false;
    databases_.push_back({std::move(file), {}});
    return true;
}

std::optional<DatabaseFile> Server::find_database(const std::string& name) const {
    const std::lock_guard guard{lock_};
    for (const Running& database : databases_) {
        if (name.empty() || database.file.name == lower_case(name)) return database.file;
    }
    return std::nullopt;
}

std::vector<std::string> Server::database_names() const {
    const std::lock_guard guard{lock_};
    std::vector<std::string> names;
    for (const Running& database : databases_) names.push_back(database.file.name);
    return names;
}

bool Server::join(const std::string& database, const Channel& client) {
    const std::lock_guard guard{lock_};
    const auto running = named(database);
    return running != databases_.end() && running->clients.insert(&client).second;
}

void Server::leave(const Channel& client) {
    const std::lock_guard guard{lock_};
    const auto database =
        std::ranges::find_if(databases_, [&](const Running& each) { return each.clients.contains(&client); });
    if (database == databases_.end()) return;
    database->clients.erase(&client);
    if (database->clients.empty() && database->file.auto_stop) unload(database, client);
}

stop_outcome Server::stop_database(const std::string& name, const Channel& asker, bool unconditional) {
    const std::lock_guard guard{lock_};
    const auto database = named(name);
    if (database == databases_.end()) return stop_outcome::not_running;
    if (!unconditional && database->used_by_others(asker)) return stop_outcome::in_use;

    // The clients are moved out first, since unload erases the entry that holds them. The links
    // are closed under the lock, so a client that calls leave meanwhile waits until the loop is
    // done with its channel.
    const std::set<const Channel*> clients = std::move(database->clients);
    unload(database, asker);
    for (const Channel* client : clients) client->link().close();
    return clients.contains(&asker) ? stop_outcome::stopped_with_asker : stop_outcome::stopped;
}

stop_outcome Server::stop(const Channel& asker, bool unconditional) {
    const std::lock_guard guard{lock_};
    const auto in_use = [&](const Running& database) { return database.used_by_others(asker); };
    if (!unconditional && std::ranges::any_of(databases_, in_use)) return stop_outcome::in_use;
    begin_stop(asker);
    return stop_outcome::stopped;
}

void Server::unload(std::vector<Running>::iterator database, const Channel& cause) {
    // The erase invalidates the iterator, so callers must not touch the entry afterwards.
    databases_.erase(database);
    if (databases_.empty() && settings.auto_stop) begin_stop(cause);
}

void Server::begin_stop(const Channel& cause) {
    // Only the first cause counts, so withdraw runs once. It runs under the lock and must not call
    // a method that takes it.
    if (stopped_by_ != nullptr) return;
    stopped_by_ = &cause;
    withdraw();
}

}  // namespace qv::test
