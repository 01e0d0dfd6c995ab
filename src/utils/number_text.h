// Integers as text, in any radix from 2 to 36, without allocating.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

constexpr int decimal_radix = 10;
constexpr int hexadecimal_radix = 16;

// The terminated digits of one number. Views of it are valid as long as the object lives.
struct NumberText {
    static constexpr size_t max_length = 64;

    [[nodiscard]] const char* c_str() const { return digits.data(); }
    [[nodiscard]] std::string_view view() const { return digits.data(); }

    std::array<char, max_length + 1> digits{};
};

// Digits above 9 are lower-case letters; a radix outside 2 to 36 gives the empty text.
[[nodiscard]] NumberText uint32_to_text(uint32_t value, int radix = decimal_radix);
[[nodiscard]] NumberText uint64_to_text(uint64_t value, int radix = decimal_radix);

// Only decimal numbers get a minus sign; any other radix shows the value's bits as unsigned.
[[nodiscard]] NumberText int32_to_text(int32_t value, int radix = decimal_radix);
[[nodiscard]] NumberText int64_to_text(int64_t value, int radix = decimal_radix);

}  // namespace qv
