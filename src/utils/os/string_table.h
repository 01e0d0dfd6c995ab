// The string resources of a loaded library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "utils/os/library.h"

namespace qv {

// The string in the ANSI code page, or in UTF-16, cut to fit and terminated. Returns its length in bytes, which is 0
// when there is no such string.
size_t string_table_get(const DynamicLibrary& library, uint32_t number, std::span<char> out);
size_t string_table_get_wide(const DynamicLibrary& library, uint32_t number, std::span<char> out);

}  // namespace qv
