#include "utils/fatal.h"

#include <windows.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "utils/os/library.h"
#include "utils/os/message_box.h"

namespace qv {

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
    using debugger_test = BOOL(WINAPI*)();
    static const auto test =
        reinterpret_cast<debugger_test>(dll_symbol(GetModuleHandleA("KERNEL32"), "IsDebuggerPresent"));
    return test != nullptr && test() != FALSE;
}

bool debugger_break_if_present() {
    if (!debugger_present()) return false;
    DebugBreak();
    return true;
}

}  // namespace qv
