// The last resort, for conditions that no caller could handle.
#pragma once

namespace qv {

// Shows the text (null: "Unknown error"), writes it to standard output and ends the process with exit code 1.
[[noreturn]] void fatal_error(const char* text);

// Shows the printf-formatted text (may be null) and the place, then aborts. Under a debugger it breaks and returns.
[[gnu::format(printf, 1, 4)]] void assertion_failed(const char* format, const char* file, int line, ...);

[[nodiscard]] bool debugger_present();

// True when there was a debugger to break into.
bool debugger_break_if_present();

}  // namespace qv
