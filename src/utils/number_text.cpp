#include "utils/number_text.h"

#include <charconv>

namespace qv {
namespace {

constexpr int min_radix = 2;
constexpr int max_radix = 36;

template <class Integer>
NumberText to_text(Integer value, int radix) {
    NumberText text;
    if (radix >= min_radix && radix <= max_radix) {
        std::to_chars(text.digits.data(), text.digits.data() + NumberText::max_length, value, radix);
    }
    return text;
}

}  // namespace

NumberText uint32_to_text(uint32_t value, int radix) {
    return to_text(value, radix);
}

NumberText uint64_to_text(uint64_t value, int radix) {
    return to_text(value, radix);
}

NumberText int32_to_text(int32_t value, int radix) {
    return radix == decimal_radix ? to_text(value, radix) : to_text(static_cast<uint32_t>(value), radix);
}

NumberText int64_to_text(int64_t value, int radix) {
    return radix == decimal_radix ? to_text(value, radix) : to_text(static_cast<uint64_t>(value), radix);
}

}  // namespace qv
