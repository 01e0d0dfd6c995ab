#include "utils/path.h"

#include "utils/etc/collation.h"
#include "utils/os/ansi_text.h"

namespace qv {
namespace {

// The position of the last single-byte character that is one of `wanted`.
std::optional<size_t> find_last(std::string_view path, std::string_view wanted, const Collation* collation) {
    std::optional<size_t> last;
    for (size_t position = 0; position < path.size();) {
        const std::string_view rest = path.substr(position);
        const size_t length = collation != nullptr ? collation->char_length(rest.front()) : ansi_char_length(rest);
        if (length == 1 && wanted.find(rest.front()) != std::string_view::npos) last = position;
        position += length;
    }
    return last;
}

}  // namespace

std::optional<size_t> path_last_separator(std::string_view path, path_separators separators,
                                          const Collation* collation) {
    return find_last(path, separators == path_separators::all ? ":\\/" : ":\\", collation);
}

std::string_view path_file_name(std::string_view path, path_separators separators, const Collation* collation) {
    const std::optional<size_t> separator = path_last_separator(path, separators, collation);
    return separator ? path.substr(*separator + 1) : path;
}

std::string_view path_extension(std::string_view path, const Collation* collation) {
    const std::string_view name = path_file_name(path, path_separators::all, collation);
    return name.substr(find_last(name, ".", collation).value_or(name.size()));
}

std::string_view path_base_name(std::string_view path, const Collation* collation) {
    const std::string_view name = path_file_name(path, path_separators::all, collation);
    return name.substr(0, name.size() - path_extension(name, collation).size());
}

std::string_view path_dir_part(std::string_view path) {
    return path.substr(0, path.size() - path_file_name(path).size());
}

std::string path_add_separator(std::string_view directory) {
    std::string path{directory};
    if (!directory.ends_with('\\') || !path_file_name(directory).empty()) path += '\\';
    return path;
}

std::string path_join(std::string_view directory, std::string_view name) {
    return path_add_separator(directory).append(name);
}

bool path_is_absolute(std::string_view path) {
    return path.size() >= 2 && (path[0] == '\\' || path[0] == '/' || path[1] == ':');
}

}  // namespace qv
