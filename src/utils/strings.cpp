#include "utils/strings.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qv {

size_t str_nlen(const char* text, size_t limit) {
    size_t length = 0;
    while (length < limit && text[length] != '\0') ++length;
    return length;
}

std::string_view str_view(std::span<const char> buffer) {
    return {buffer.data(), str_nlen(buffer.data(), buffer.size())};
}

CopyResult str_copy_bounded(std::span<char> destination, std::string_view source) {
    if (destination.empty()) return {.complete = false, .rest = destination};

    const std::string_view text = str_view(source);
    const size_t length = std::min(text.size(), destination.size() - 1);
    if (length != 0) std::memmove(destination.data(), text.data(), length);
    destination[length] = '\0';

    const bool full = length + 1 == destination.size();
    return {.complete = length == text.size(), .rest = destination.subspan(full ? destination.size() : length)};
}

CopyResult str_copy_bounded(std::span<char> destination, const char* source) {
    return str_copy_bounded_n(destination, source, destination.size());
}

CopyResult str_copy_bounded_n(std::span<char> destination, const char* source, size_t source_length) {
    if (source == nullptr) return {.complete = false, .rest = destination};
    return str_copy_bounded(destination, std::string_view{source, str_nlen(source, source_length)});
}

CopyResult str_append_bounded(std::span<char> destination, std::string_view source) {
    return str_copy_bounded(destination.subspan(str_view(destination).size()), source);
}

CopyResult str_append_bounded(std::span<char> destination, const char* source) {
    return str_append_bounded_n(destination, source, destination.size());
}

CopyResult str_append_bounded_n(std::span<char> destination, const char* source, size_t source_length) {
    return str_copy_bounded_n(destination.subspan(str_view(destination).size()), source, source_length);
}

int str_printf(std::span<char> destination, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(destination.data(), destination.size(), format, arguments);
    va_end(arguments);
    return length >= 0 && static_cast<size_t>(length) < destination.size() ? length : -1;
}

bool ascii_equal_ignoring_case(std::string_view left, std::string_view right) {
    return std::ranges::equal(left, right, {}, ascii_lower, ascii_lower);
}

std::string_view trim_leading_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    return text;
}

std::string_view trim_trailing_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view trim_blanks(std::string_view text) {
    return trim_trailing_blanks(trim_leading_blanks(text));
}

}  // namespace qv
