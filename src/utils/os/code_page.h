// The system's locale and its conversions between code pages and UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "utils/bytes.h"

namespace qv {

[[nodiscard]] int32_t ansi_code_page();

// A full LANGID.
[[nodiscard]] uint32_t system_language_id();

// Both return the length of the output: 0 when the code page is unknown or the room too small. A character that the
// code page lacks becomes a similar one, or else `missing`.
[[nodiscard]] size_t code_page_to_utf16(int32_t code_page, std::span<char16_t> out, Bytes text);
[[nodiscard]] size_t utf16_to_code_page(int32_t code_page, MutableBytes out, std::span<const char16_t> text,
                                        char missing);

// What a byte is in the ANSI code page. Its two cases are zero when it is no letter.
struct alignas(uint32_t) AnsiByte {
    char upper;
    char lower;
    bool is_lead;
};

[[nodiscard]] AnsiByte describe_ansi_byte(uint8_t byte);

}  // namespace qv
