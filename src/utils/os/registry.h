// Reading the Windows registry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

enum class registry_root : uint8_t { current_user, local_machine };

// The system's value types.
enum class registry_type : uint8_t { string = 1, binary = 3, dword = 4 };

// The subkey of the product's key that holds the settings of this version.
constexpr std::string_view product_version_key = "10.0";

[[nodiscard]] bool registry_key_exists(registry_root root, const std::string& key);

// The bytes of a value of that type and of at most `size` bytes. A string comes without its terminator, and counts as
// missing when it leaves no room for one.
[[nodiscard]] std::optional<std::string> registry_get(registry_root root, const std::string& key, const char* name,
                                                      size_t size, registry_type type);

// The same under a subkey of the product's key: the user's value, or else the machine's.
[[nodiscard]] std::optional<std::string> product_registry_get(std::string_view subkey, const char* name, size_t size,
                                                              registry_type type);
[[nodiscard]] std::optional<std::string> product_registry_get_string(std::string_view subkey, const char* name,
                                                                     size_t size);

}  // namespace qv
