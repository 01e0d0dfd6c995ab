#include "utils/os/registry.h"

#include <windows.h>

#include <memory>
#include <type_traits>

#include "utils/flags.h"
#include "utils/strings.h"

namespace qv {
namespace {

static_assert(to_underlying(registry_type::string) == REG_SZ && to_underlying(registry_type::binary) == REG_BINARY &&
              to_underlying(registry_type::dword) == REG_DWORD);

constexpr std::string_view product_key = R"(Software\Brakken\Tarnwell\)";

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using OpenKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

OpenKey open_key(registry_root root, const std::string& path) {
    HKEY hive = root == registry_root::current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    HKEY key = nullptr;
    return OpenKey{RegOpenKeyExA(hive, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS ? key : nullptr};
}

}  // namespace

bool registry_key_exists(registry_root root, const std::string& key) {
    return open_key(root, key) != nullptr;
}

std::optional<std::string> registry_get(registry_root root, const std::string& key, const char* name, size_t size,
                                        registry_type type) {
    const OpenKey opened = open_key(root, key);
    if (!opened) return std::nullopt;

    std::string value(size, '\0');
    auto length = static_cast<DWORD>(size);
    DWORD stored_type = REG_NONE;
    const LSTATUS status =
        RegQueryValueExA(opened.get(), name, nullptr, &stored_type, reinterpret_cast<BYTE*>(value.data()), &length);
    if (status != ERROR_SUCCESS || stored_type != to_underlying(type)) return std::nullopt;

    value.resize(length);
    if (type == registry_type::string) {
        // A string may be stored with or without its terminator.
        value.resize(str_view(value).size());
        if (value.size() >= size) return std::nullopt;
    }
    return value;
}

std::optional<std::string> product_registry_get(std::string_view subkey, const char* name, size_t size,
                                                registry_type type) {
    const std::string key = std::string{product_key}.append(subkey);
    if (auto value = registry_get(registry_root::current_user, key, name, size, type)) return value;
    return registry_get(registry_root::local_machine, key, name, size, type);
}

std::optional<std::string> product_registry_get_string(std::string_view subkey, const char* name, size_t size) {
    return product_registry_get(subkey, name, size, registry_type::string);
}

}  // namespace qv
