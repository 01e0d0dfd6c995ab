#include "server.h"

#include <filesystem>

namespace qv::test {

std::string lower_case(std::string text) {
    for (char& letter : text) letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    return text;
}

std::string base_name(const std::string& file) {
    return lower_case(std::filesystem::path{file}.stem().string());
}

std::map<std::string, std::string> parse_pairs(const std::string& text) {
    std::map<std::string, std::string> pairs;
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

void Server::add_database(const std::string& file, const std::string& name) {
    const std::lock_guard guard{lock_};
    databases_.emplace_back(name.empty() ? base_name(file) : lower_case(name), file);
}

std::optional<std::string> Server::find_database(const std::string& name) const {
    const std::lock_guard guard{lock_};
    for (const auto& [known_name, file] : databases_) {
        if (name.empty() || known_name == lower_case(name)) return file;
    }
    return std::nullopt;
}

std::vector<std::string> Server::database_names() const {
    const std::lock_guard guard{lock_};
    std::vector<std::string> names;
    for (const auto& database : databases_) names.push_back(database.first);
    return names;
}

}  // namespace qv::test
