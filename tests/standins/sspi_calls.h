/* What the two scripted packages of the system's security interface share: the log of the calls they were given,
 * which their tests read through FakeSspiCalls, and the variable QV_FAKE_SSPI that changes their scripts. */
#pragma once

#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

static char call_log[8192];

static void note(const char* format, ...) {
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (strlen(call_log) + strlen(line) + 2 < sizeof call_log) {
        strcat(call_log, line);
        strcat(call_log, "\n");
    }
}

static int mode_is(const char* mode) {
    char value[64] = "";
    GetEnvironmentVariableA("QV_FAKE_SSPI", value, sizeof value);
    return strstr(value, mode) != NULL;
}

__declspec(dllexport) const char* FakeSspiCalls(void) {
    return call_log;
}
