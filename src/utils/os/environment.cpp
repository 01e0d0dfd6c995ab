#include "utils/os/environment.h"

#include <windows.h>

#include <array>

#include "utils/flags.h"
#include "utils/os/library.h"
#include "utils/strings.h"

namespace qv {
namespace {

using PathBuffer = std::array<char, MAX_PATH + 1>;

std::optional<std::string> query_directory(UINT(WINAPI* query)(LPSTR, UINT)) {
    PathBuffer path{};
    const UINT length = query(path.data(), path.size());
    if (length == 0 || length >= path.size()) return std::nullopt;
    return std::string{path.data(), length};
}

}  // namespace

std::optional<std::string> env_get(const char* name, size_t size) {
    const DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
    if (needed == 0) return std::nullopt;

    std::string value(needed, '\0');
    const DWORD length = GetEnvironmentVariableA(name, value.data(), needed);
    if (length == 0 || length >= needed || length >= size) return std::nullopt;
    value.resize(length);
    return value;
}

std::optional<std::string> special_folder_path(special_folder folder) {
    const DynamicLibrary shell = dll_load("SHFolder.dll");
    HRESULT(WINAPI * get_folder_path)(HWND, int, HANDLE, DWORD, LPSTR) = nullptr;
    if (!shell.bind(get_folder_path, "SHGetFolderPathA")) return std::nullopt;

    PathBuffer path{};
    if (get_folder_path(nullptr, to_underlying(folder), nullptr, 0, path.data()) != S_OK) return std::nullopt;
    return std::string{str_view(path)};
}

std::optional<std::string> common_app_data_path() {
    return special_folder_path(special_folder::common_app_data);
}

std::optional<std::string> user_app_data_path() {
    return special_folder_path(special_folder::user_app_data);
}

std::optional<std::string> windows_directory() {
    return query_directory(GetWindowsDirectoryA);
}

std::optional<std::string> system_directory() {
    return query_directory(GetSystemDirectoryA);
}

}  // namespace qv
