// Environment variables and the directories that Windows itself names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qv {

// The room for the product's own variables, terminator included.
constexpr size_t env_value_size = 150;

// Nothing when the variable is unset or empty, or when its value and a terminator need more than `size` bytes.
[[nodiscard]] std::optional<std::string> env_get(const char* name, size_t size = env_value_size);

// The shell's folder numbers.
enum class special_folder : uint8_t { user_app_data = 26, common_app_data = 35 };

[[nodiscard]] std::optional<std::string> special_folder_path(special_folder folder);
[[nodiscard]] std::optional<std::string> common_app_data_path();
[[nodiscard]] std::optional<std::string> user_app_data_path();

[[nodiscard]] std::optional<std::string> windows_directory();
[[nodiscard]] std::optional<std::string> system_directory();

}  // namespace qv
