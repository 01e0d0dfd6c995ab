#include "utils/os/message_box.h"

#include <windows.h>

namespace qv {
namespace {

int message_box(const char* text, const char* caption, UINT style) {
    return MessageBoxA(nullptr, text, caption, style);
}

}  // namespace

void show_message_box(const char* text, const char* caption) {
    message_box(text, caption, MB_OK);
}

bool assertion_box(const char* text, const char* caption, bool yes_or_no) {
    return message_box(text, caption, MB_ICONSTOP | MB_SETFOREGROUND | (yes_or_no ? MB_YESNO : MB_OK)) == IDYES;
}

}  // namespace qv
