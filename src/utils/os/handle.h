// Kernel handles and waiting on them.
#pragma once

#include <cstdint>
#include <utility>

namespace qv {

// A Windows HANDLE.
using native_handle = void*;

// Owns a kernel handle. Both of Windows' ways to say "no handle" make an empty one.
class UniqueHandle {
public:
    constexpr UniqueHandle() = default;
    explicit UniqueHandle(native_handle handle);
    UniqueHandle(UniqueHandle&& other) noexcept : handle_{std::exchange(other.handle_, nullptr)} {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        UniqueHandle taken{std::move(other)};
        std::swap(handle_, taken.handle_);
        return *this;
    }
    ~UniqueHandle() { reset(); }

    void reset();

    // Gives the handle to the caller, unclosed.
    [[nodiscard]] native_handle release();

    [[nodiscard]] native_handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    native_handle handle_ = nullptr;
};

inline constexpr uint32_t wait_forever = 0xFFFF'FFFF;

enum class wait_result : uint8_t {
    signalled,
    abandoned,  // a mutex whose holder ended; the waiter holds it now
    timed_out,
    alerted,  // completion routines ran
    failed,
};

[[nodiscard]] wait_result wait_for(native_handle object, uint32_t milliseconds);

// Also runs the thread's queued completion routines, and ends early when it did.
[[nodiscard]] wait_result wait_alertably_for(native_handle object, uint32_t milliseconds);

}  // namespace qv
