// What exists from the loading of the DLL to its unloading. Everything else starts with the first db_init.
#pragma once

#include "utils/os/library.h"
#include "utils/os/lock.h"

// The entry routine that the loader calls through the runtime's start-up code, under the loader's lock. It records the
// module and makes `library_lock` at process attach, deletes the lock at detach, ignores the other reasons and always
// answers 1. A program that links the library in plays the loader's part and calls it itself.
extern "C" int __stdcall DllMain(void* module, unsigned long reason, void* reserved);

namespace qv {

// Serialises the creation and release of contexts, and with them the start and stop of the library. Exists from
// process attach to process detach.
[[nodiscard]] CriticalSection& library_lock();

// The module that holds the library's code, as the loader named it at attach; null before.
[[nodiscard]] module_handle library_module();

// For a text that no SQLCA can carry.
void fatal_message_box(const char* text);

}  // namespace qv
