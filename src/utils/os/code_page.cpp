#include "utils/os/code_page.h"

#include <windows.h>

namespace qv {

int32_t ansi_code_page() {
    return static_cast<int32_t>(GetACP());
}

uint32_t system_language_id() {
    return GetSystemDefaultLangID();
}

size_t code_page_to_utf16(int32_t code_page, std::span<char16_t> out, Bytes text) {
    return static_cast<size_t>(
        MultiByteToWideChar(static_cast<UINT>(code_page), 0, text_of(text).data(), static_cast<int>(text.size()),
                            reinterpret_cast<wchar_t*>(out.data()), static_cast<int>(out.size())));
}

size_t utf16_to_code_page(int32_t code_page, MutableBytes out, std::span<const char16_t> text, char missing) {
    const char default_text[]{missing, '\0'};
    return static_cast<size_t>(WideCharToMultiByte(
        static_cast<UINT>(code_page), 0, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()),
        reinterpret_cast<char*>(out.data()), static_cast<int>(out.size()), default_text, nullptr));
}

AnsiByte describe_ansi_byte(uint8_t byte) {
    const auto character = static_cast<char>(byte);
    AnsiByte description{.upper = '\0', .lower = '\0', .is_lead = IsDBCSLeadByte(byte) != FALSE};
    if (IsCharAlphaA(character) != FALSE) {
        description.upper = description.lower = character;
        CharUpperBuffA(&description.upper, 1);
        CharLowerBuffA(&description.lower, 1);
    }
    return description;
}

}  // namespace qv
