// The library's only user interface. No box has an owner window.
#pragma once

namespace qv {

// A box with an OK button. A null caption gives the system's default.
void show_message_box(const char* text, const char* caption);

// A foreground box with a stop icon, and either an OK button or Yes and No. True when Yes was chosen.
bool assertion_box(const char* text, const char* caption, bool yes_or_no);

}  // namespace qv
