#include "utils/os/library.h"

#include <windows.h>

#include <float.h>

#include "utils/checked.h"

namespace qv {
namespace {

class FloatingPointGuard {
public:
    FloatingPointGuard() = default;
    FloatingPointGuard(const FloatingPointGuard&) = delete;
    FloatingPointGuard& operator=(const FloatingPointGuard&) = delete;
    ~FloatingPointGuard() { _control87(saved_, guarded_bits); }

private:
    // The exception masks, the rounding mode and the denormal control.
    static constexpr unsigned guarded_bits = 0x0308'031F;

    unsigned saved_ = _control87(0, 0);
};

}  // namespace

DynamicLibrary dll_load(const char* file_name) {
    const FloatingPointGuard guard;
    DynamicLibrary library{LoadLibraryA(file_name)};
    if (library) count_handles(+1);
    return library;
}

DynamicLibrary dll_load_quiet(const char* file_name) {
    // The thread's mode, not the process's: two loading threads would otherwise restore each other's setting.
    DWORD previous_mode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_mode);
    DynamicLibrary library = dll_load(file_name);
    SetThreadErrorMode(previous_mode, nullptr);
    return library;
}

dll_entry dll_symbol(module_handle module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<dll_entry>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void dll_unload(module_handle module) {
    const FloatingPointGuard guard;
    FreeLibrary(static_cast<HMODULE>(module));
    count_handles(-1);
}

}  // namespace qv
