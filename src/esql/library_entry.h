// What exists from the loading of the DLL to its unloading. Everything else starts with the first db_init.
#pragma once

#include "utils/os/lock.h"

namespace qv {

// Serialises the creation and release of contexts, and with them the start and stop of the library.
extern CriticalSection library_lock;

// For a text that no SQLCA can carry.
void fatal_message_box(const char* text);

}  // namespace qv
