#include "utils/product_files.h"

#include <algorithm>
#include <array>

#include "utils/os/environment.h"
#include "utils/os/file.h"
#include "utils/os/process.h"
#include "utils/os/registry.h"
#include "utils/path.h"

namespace qv {
namespace {

using OptionalPath = std::optional<std::string>;

constexpr std::string_view app_data_folder = "Tarnwell 10";
constexpr std::string_view binaries_subdir = "x64\\";
constexpr size_t largest_variable_size = 32'768;

struct Subdir {
    std::string_view extension;
    std::string_view name;
};

constexpr auto subdirs = std::to_array<Subdir>({
    {".sql", "scripts\\"},
    {".zip", "java\\"},
    {".jar", "java\\"},
    {".uct", "charsets\\unicode\\"},
    {".chm", "docs\\"},
});

OptionalPath if_readable(std::string path) {
    if (path.size() > max_path_length || !file_readable(path.c_str())) return std::nullopt;
    return path;
}

OptionalPath find_in(const OptionalPath& directory, std::string_view name) {
    if (!directory || directory->empty()) return std::nullopt;
    return if_readable(path_join(*directory, name));
}

OptionalPath find_from_modules(std::string_view name) {
    if (auto path = find_in(module_dir_self(), name)) return path;
    return find_in(module_dir_exe(), name);
}

OptionalPath find_along_search_path(std::string_view name) {
    std::string directories = env_get("PATH", largest_variable_size).value_or("");
    std::erase(directories, '"');
    for (size_t start = 0; start < directories.size();) {
        const size_t end = std::min(directories.find(';', start), directories.size());
        if (auto path = find_in(directories.substr(start, end - start), name)) return path;
        start = end + 1;
    }
    return std::nullopt;
}

OptionalPath first_variable(const char* preferred, const char* fallback) {
    if (auto value = env_get(preferred)) return value;
    return env_get(fallback);
}

std::string writable_settings_dir(std::string_view name) {
    if (const OptionalPath location = product_registry_location()) {
        std::string directory = path_join(*location, product_subdir_for(name));
        if (dir_writable(directory)) return directory;
    }
    const std::string directory = module_dir_exe();
    return dir_writable(directory) ? directory : std::string{};
}

}  // namespace

std::optional<std::string> product_file_find(std::string_view name, vendor_directory vendor) {
    const std::string_view subdir = product_subdir_for(name);
    const std::string installed_name = path_join(subdir, name);

    OptionalPath path = find_from_modules(name);
    if (!path) path = if_readable(std::string{name});
    if (!path && vendor == vendor_directory::search) path = find_in(env_get("BRAKKEN"), path_join("dll", name));
    if (!path && subdir != binaries_subdir) path = find_from_modules(path_join("..", installed_name));
    if (!path) path = find_in(product_registry_location(), installed_name);
    if (!path) path = find_in(windows_directory(), name);
    if (!path) path = find_in(system_directory(), name);
    if (!path) path = find_along_search_path(name);
    if (!path) path = find_in(first_variable("TWDIR", "TARNEL10"), installed_name);
    return path;
}

std::string_view product_subdir_for(std::string_view name) {
    const auto* subdir = std::ranges::find(subdirs, path_extension(name), &Subdir::extension);
    return subdir != subdirs.end() ? subdir->name : binaries_subdir;
}

std::optional<std::string> product_registry_location() {
    OptionalPath location = product_registry_get_string(product_version_key, "Location", max_path_length + 1);
    return location && !location->empty() ? location : std::nullopt;
}

std::string module_dir_exe() {
    return std::string{path_dir_part(module_path_exe())};
}

std::string module_dir_self() {
    return std::string{path_dir_part(module_path_self())};
}

std::string odbc_ini_path(std::string_view name) {
    return name == "odbc.ini" ? odbc_ini_file_path(name) : path_join(writable_settings_dir(name), name);
}

std::string odbc_ini_file_path(std::string_view name) {
    if (const OptionalPath path = first_variable("ODBCINI", "ODBC_INI")) return *path;
    if (const OptionalPath directory = first_variable("ODBCHOME", "HOME")) return path_join(*directory, name);
    return {};
}

std::optional<std::string> app_data_product_dir(std::string_view name, app_data_scope scope) {
    const OptionalPath root = scope == app_data_scope::current_user ? user_app_data_path() : common_app_data_path();
    if (!root) return std::nullopt;

    const std::string directory = path_join(*root, app_data_folder);
    if (!dir_ensure(directory)) return std::nullopt;

    std::string path = path_join(directory, name);
    if (path.size() > max_path_length) return std::nullopt;
    return path;
}

std::optional<std::string> app_data_file_find(std::string_view name, app_data_scope scope) {
    const OptionalPath path = app_data_product_dir(name, scope);
    return path ? if_readable(*path) : std::nullopt;
}

bool dir_writable(std::string_view path) {
    // The runtime finds no status for a directory whose name ends in a separator.
    if (!path.empty() && !path.ends_with(':') && path_file_name(path).empty()) path.remove_suffix(1);

    const std::string directory{path};
    const std::optional<FileStatus> status = file_stat(directory.c_str());
    return status && status->is_directory() && file_access(directory.c_str(), file_permission::write);
}

bool dir_ensure(const std::string& path) {
    // Creating comes first, so that it does not matter when another process is doing the same.
    return file_mkdir(path.c_str()) || dir_writable(path);
}

}  // namespace qv
