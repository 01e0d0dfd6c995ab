#include "utils/fatal.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "utils/os/library.h"
#include "utils/os/message_box.h"

namespace qv {
namespace {

using debugger_test = BOOL(WINAPI*)();

BOOL WINAPI stub_return_zero() {
    return FALSE;
}

debugger_test find_debugger_test() {
    const dll_entry entry = dll_symbol(GetModuleHandleA("KERNEL32"), "IsDebuggerPresent");
    return entry != nullptr ? reinterpret_cast<debugger_test>(entry) : stub_return_zero;
}

}  // namespace

void fatal_error(const char* text) {
    show_message_box(text != nullptr ? text : "Unknown error", "Tarnwell Fatal Error");
    if (text != nullptr) {
        std::puts(text);
        std::fflush(stdout);
    }
    std::exit(1);
}

void assertion_failed(const char* format, const char* file, int line, ...) {
    std::array<char, 256> text{};
    const bool has_message = format != nullptr && *format != '\0';
    if (has_message) {
        va_list arguments;
        va_start(arguments, line);
        std::vsnprintf(text.data(), text.size(), format, arguments);
        va_end(arguments);
    }
    const size_t used = std::strlen(text.data());
    std::snprintf(text.data() + used, text.size() - used, "%sFile '%s' at line #%d\r\nAborting execution...",
                  has_message ? "\r\n" : "", file, line);

    if (debugger_break_if_present()) return;
    assertion_box(text.data(), "Assertion Failure", false);
    std::abort();
}

bool debugger_present() {
    static constinit std::atomic<debugger_test> test = nullptr;
    if (test == nullptr) test = find_debugger_test();
    return test.load()() != FALSE;
}

bool debugger_break_if_present() {
    if (!debugger_present()) return false;
    DebugBreak();
    return true;
}

}  // namespace qv
