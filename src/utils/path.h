// Path arithmetic that never takes the second byte of a multi-byte character for a separator. Paths are in the ANSI
// code page; where a function takes a collation, passing one says that the path is in that collation's charset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

class Collation;

// The longest path that the library builds or looks for.
constexpr size_t max_path_length = 260;

enum class path_separators : uint8_t {
    all,     // colon, backslash and slash
    native,  // colon and backslash
};

// The position of the last separator.
[[nodiscard]] std::optional<size_t> path_last_separator(std::string_view path,
                                                        path_separators separators = path_separators::all,
                                                        const Collation* collation = nullptr);

// What follows the last separator, or the whole path.
[[nodiscard]] std::string_view path_file_name(std::string_view path, path_separators separators = path_separators::all,
                                              const Collation* collation = nullptr);

// The file name from its last dot on; empty when it has none.
[[nodiscard]] std::string_view path_extension(std::string_view path, const Collation* collation = nullptr);

// The file name without its extension.
[[nodiscard]] std::string_view path_base_name(std::string_view path, const Collation* collation = nullptr);

// The path up to and including its last separator; empty when it has none.
[[nodiscard]] std::string_view path_dir_part(std::string_view path);

// `directory` ending in a backslash; the empty path becomes the root.
[[nodiscard]] std::string path_add_separator(std::string_view directory);

// `name` inside `directory`.
[[nodiscard]] std::string path_join(std::string_view directory, std::string_view name);

// At least two characters, starting with a backslash, a slash or a drive.
[[nodiscard]] bool path_is_absolute(std::string_view path);

}  // namespace qv
