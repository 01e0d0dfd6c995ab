// Libraries loaded at run time. Neither loading nor unloading lets a library's own start-up code change the calling
// thread's floating-point settings.
#pragma once

#include <utility>

namespace qv {

// A Windows HMODULE.
using module_handle = void*;

// The address of an entry point, to be cast to its real type.
using dll_entry = void (*)();

// Null when the library has no such entry.
[[nodiscard]] dll_entry dll_symbol(module_handle module, const char* name);

void dll_unload(module_handle module);

// Owns a loaded library, or nothing.
class DynamicLibrary {
public:
    constexpr DynamicLibrary() = default;
    explicit DynamicLibrary(module_handle module) : module_{module} {}
    DynamicLibrary(DynamicLibrary&& other) noexcept : module_{other.release()} {}
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept {
        DynamicLibrary taken{std::move(other)};
        std::swap(module_, taken.module_);
        return *this;
    }
    ~DynamicLibrary() { reset(); }

    void reset() {
        if (module_ != nullptr) dll_unload(release());
    }

    // Leaves the library loaded. Static objects need this at unload, when no other library may be freed.
    module_handle release() { return std::exchange(module_, nullptr); }

    // Points `entry` at the export of that name. False, with a null entry, when there is none.
    template <class T>
    bool bind(T*& entry, const char* name) const {
        entry = reinterpret_cast<T*>(dll_symbol(module_, name));
        return entry != nullptr;
    }

    [[nodiscard]] module_handle get() const { return module_; }
    explicit operator bool() const { return module_ != nullptr; }

private:
    module_handle module_ = nullptr;
};

// Empty on failure.
[[nodiscard]] DynamicLibrary dll_load(const char* file_name);

// The same without the system's critical-error boxes.
[[nodiscard]] DynamicLibrary dll_load_quiet(const char* file_name);

}  // namespace qv
