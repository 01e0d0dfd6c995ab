#include "utils/os/process.h"

#include <windows.h>

#include <array>

#include "utils/path.h"

namespace qv {
namespace {

std::string module_path(HMODULE module) {
    std::array<char, max_path_length + 1> path{};
    const DWORD length = GetModuleFileNameA(module, path.data(), path.size());
    return {path.data(), length < path.size() ? length : 0};
}

}  // namespace

uint32_t os_process_id() {
    return GetCurrentProcessId();
}

uint32_t os_thread_id() {
    return GetCurrentThreadId();
}

std::string module_path_exe() {
    return module_path(nullptr);
}

std::string module_path_self() {
    static constexpr char inside_this_module = 0;
    HMODULE module = nullptr;
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (GetModuleHandleExA(flags, &inside_this_module, &module) == FALSE) return {};
    return module_path(module);
}

}  // namespace qv
