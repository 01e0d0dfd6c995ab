/* A socket library of version 1. It has no code of its own: the .def file forwards the entries that every socket
 * library must have to the system's, and offers no others. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void* reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(module);
    return TRUE;
}
