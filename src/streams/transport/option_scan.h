// The pieces of link parameter values. Each function skips blanks, and takes what it reads off the front of the text.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "utils/number_text.h"
#include "utils/strings.h"

namespace qv {

[[nodiscard]] inline bool take_char(std::string_view& text, char wanted) {
    text = trim_leading_blanks(text);
    if (!text.starts_with(wanted)) return false;
    text.remove_prefix(1);
    return true;
}

// Decimal, or hexadecimal after "0x"; no digits count as 0. Nothing for a number above `max`, however long it is.
[[nodiscard]] inline std::optional<uint32_t> take_number(std::string_view& text, uint32_t max) {
    constexpr std::string_view hexadecimal_mark = "0x";
    text = trim_leading_blanks(text);
    const bool hexadecimal = text.starts_with(hexadecimal_mark);
    if (hexadecimal) text.remove_prefix(hexadecimal_mark.size());

    uint32_t value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, hexadecimal ? hexadecimal_radix : decimal_radix);
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return error != std::errc::result_out_of_range && value <= max ? std::optional{value} : std::nullopt;
}

}  // namespace qv
