// A library that changes the floating-point settings of whichever thread loads or unloads it.
#include <windows.h>

#include <float.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void* reserved) {
    (void)module;
    (void)reason;
    (void)reserved;
    _control87(_RC_CHOP, _MCW_RC | _EM_ZERODIVIDE);
    return TRUE;
}
