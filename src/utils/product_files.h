// Where the library finds its companion files, and where it puts the ones it writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Whether a search includes the "dll" folder of the directory in the variable BRAKKEN.
enum class vendor_directory : uint8_t { skip, search };

// Whose application-data folder is meant.
enum class app_data_scope : uint8_t { all_users, current_user };

// The path, of at most `max_path_length` bytes, of the first readable file of that name: beside the library, beside
// the program, as given, in the vendor directory, in its sibling subfolder, under the registered location, in the
// Windows and system directories, along PATH, and under TWDIR or else TARNEL10.
[[nodiscard]] std::optional<std::string> product_file_find(std::string_view name,
                                                           vendor_directory vendor = vendor_directory::skip);

// The installation's subfolder, with its backslash, that holds files with this name's extension.
[[nodiscard]] std::string_view product_subdir_for(std::string_view name);

// The installation directory that the registry names.
[[nodiscard]] std::optional<std::string> product_registry_location();

// The directories of the program and of the library, with their last separator; empty when unknown.
[[nodiscard]] std::string module_dir_exe();
[[nodiscard]] std::string module_dir_self();

// Where a settings file is to be written: in the installation or else beside the program, whichever is writable,
// or in the drive's root. For "odbc.ini" the answer is that of `odbc_ini_file_path`.
[[nodiscard]] std::string odbc_ini_path(std::string_view name);

// The ODBC configuration file as ODBCINI, ODBC_INI, ODBCHOME or HOME place it; empty when none is set.
[[nodiscard]] std::string odbc_ini_file_path(std::string_view name);

// The path of `name` in the product's application-data folder, which is created when missing.
[[nodiscard]] std::optional<std::string> app_data_product_dir(std::string_view name, app_data_scope scope);

// The same, only when that file is readable.
[[nodiscard]] std::optional<std::string> app_data_file_find(std::string_view name, app_data_scope scope);

// Whether the path, with or without a trailing separator, is a directory that may be written.
[[nodiscard]] bool dir_writable(std::string_view path);

// Creates the directory when it is missing; an existing path must be a writable directory.
[[nodiscard]] bool dir_ensure(const std::string& path);

}  // namespace qv
