#include "utils/os/string_table.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace qv {
namespace {

// Windows would take a missing library for the program, and would ignore the upper half of the number.
bool may_hold(const DynamicLibrary& library, uint32_t number) {
    return library && number <= UINT16_MAX;
}

}  // namespace

size_t string_table_get(const DynamicLibrary& library, uint32_t number, std::span<char> out) {
    if (out.empty()) return 0;
    out.front() = '\0';
    if (!may_hold(library, number)) return 0;
    const auto size = static_cast<int>(std::min<size_t>(out.size(), INT_MAX));
    return static_cast<size_t>(LoadStringA(static_cast<HINSTANCE>(library.get()), number, out.data(), size));
}

size_t string_table_get_wide(const DynamicLibrary& library, uint32_t number, std::span<char> out) {
    std::ranges::fill(out.first(std::min(out.size(), sizeof(WCHAR))), '\0');
    if (out.size() < sizeof(WCHAR) || !may_hold(library, number)) return 0;

    // Given no room, the call points at the resource itself, which spares `out` any need to be aligned.
    const WCHAR* text = nullptr;
    const int units = LoadStringW(static_cast<HINSTANCE>(library.get()), number, reinterpret_cast<LPWSTR>(&text), 0);
    if (units <= 0) return 0;

    const size_t length = std::min(static_cast<size_t>(units), out.size() / sizeof(WCHAR) - 1) * sizeof(WCHAR);
    std::memcpy(out.data(), text, length);
    std::ranges::fill(out.subspan(length, sizeof(WCHAR)), '\0');
    return length;
}

}  // namespace qv
