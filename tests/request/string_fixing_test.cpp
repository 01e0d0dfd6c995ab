/*
 * Checks how i_cs_FixString finishes a variable once its bytes have arrived: the terminator, the
 * padding, the reported length and the truncation flag. fix() puts dots after the received bytes
 * and a guard behind the variable, makes the call and returns the outcome as a Fixed, which the
 * tests compare with the one they expect. Dots that remain show which bytes the call left alone.
 * The second test sets the padding option between its expectations, so their order matters.
 */
#include "request/string_fixing.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

using namespace std::string_literals;
using enum wire_type;

struct Fixed {
    std::string variable;
    int32_t length;
    bool truncated;

    bool operator==(const Fixed&) const = default;
};

// Only the first 40 bytes are printed, because a variable can be 32767 bytes long here.
void PrintTo(const Fixed& fixed, std::ostream* out) {
    *out << ::testing::PrintToString(fixed.variable.substr(0, 40)) << ", length " << fixed.length << ", "
         << fixed.truncated;
}

// A variable of `size` bytes, full of dots, that has just received the bytes.
Fixed fix(wire_type type, uint16_t char_width, uint32_t size, const std::string& received, uint32_t full, bool pad) {
    const std::string guard = "guard";
    // The received bytes must fit in size: the subtraction is unsigned and would wrap around.
    std::string memory = received + std::string(size - received.size(), '.') + guard;
    // The integer case expects -99 back, which shows that the length was not written.
    int32_t length = -99;
    const bool truncated =
        i_cs_FixString(char_width, {.type = type, .length = size},
                       {.data = reinterpret_cast<uint8_t*>(memory.data()), .length = &length},
                       {.full = full, .received = static_cast<uint32_t>(received.size()), .pad = pad});
    EXPECT_EQ(memory.substr(size), guard);
    return {memory.substr(0, size), length, truncated};
}

TEST(FixString, TerminatesPadsAndReportsTruncationByType) {
    // A terminator takes room from the text: "abcd" in a string of 4 bytes becomes "abc" and a
    // zero, and counts as truncated although all 4 bytes arrived. The s suffix keeps the zeros
    // inside the expected texts, which would otherwise end at the first one.
    const struct {
        wire_type type;
        uint16_t width;
        uint32_t size;
        std::string received;
        uint32_t full;
        bool pad;
        Fixed expected;
    } cases[] = {
        {varchar, 1, 4, "ab", 2, false, {"ab..", 2, false}},
        {long_binary, 1, 4, "abcd", 4, false, {"abcd", 4, false}},
        {binary, 1, 4, "abcd", 9, false, {"abcd", 9, true}},
        {binary, 1, 4, "abcd", 0xFFFFFFFF, false, {"abcd", INT32_MAX, true}},
        {fixed_char, 2, 4, "ab", 2, false, {"ab  ", 2, false}},
        {fixed_char, 1, 4, "abcd", 5, false, {"abcd", 5, true}},
        {fixed_nchar, 1, 4, "a", 1, false, {"a   ", 1, false}},
        {fixed_nchar, 2, 6, "a\0"s, 2, false, {"a\0 \0 \0"s, 2, false}},
        {string, 1, 4, "abc", 3, false, {"abc\0"s, 3, false}},
        {string, 1, 4, "abcd", 4, false, {"abc\0"s, 4, true}},
        {string, 1, 5, "a", 1, false, {"a\0..."s, 1, false}},
        {string, 1, 5, "a", 1, true, {"a   \0"s, 1, false}},
        {string, 1, 4, "abcd", 7, true, {"abc\0"s, 7, true}},
        {string, 1, 0, "", 0, true, {"", 0, true}},
        {date_time, 1, 5, "ab", 2, true, {"ab\0.."s, 2, false}},
        {nstring, 2, 6, "aA", 2, false, {"aA\0\0.."s, 2, false}},
        {nstring, 2, 6, "aA", 2, true, {"aA \0\0\0"s, 2, false}},
        {nstring, 2, 4, "aAbB", 4, false, {"aA\0\0"s, 4, true}},
        {nstring, 2, 5, "aAbB", 8, false, {"aA\0\0\0"s, 8, true}},
        {nstring, 2, 1, "", 2, false, {"\0"s, 2, true}},
        {integer, 1, 4, "abcd", 9, false, {"abcd", -99, false}},
    };
    // This must be a reference, since the case number is worked out from the element's address.
    for (const auto& one : cases) {
        EXPECT_EQ(fix(one.type, one.width, one.size, one.received, one.full, one.pad), one.expected)
            << "case " << &one - cases;
    }
}

TEST(FixString, TheLargestSizeIsNotPaddedWhenTheOptionSaysSo) {
    constexpr uint32_t largest = 32767;
    EXPECT_EQ(fix(string, 1, largest, "ab", 2, true).variable.substr(0, 4), "ab  ");

    set_string_padding_option(string_padding::except_largest_size);
    EXPECT_EQ(fix(string, 1, largest, "ab", 2, true), (Fixed{"ab\0"s + std::string(largest - 3, '.'), 2, false}));
    EXPECT_EQ(fix(nstring, 2, largest, "aA", 2, true).variable.substr(0, 6), "aA\0\0.."s);
    EXPECT_EQ(fix(string, 1, largest - 1, "ab", 2, true).variable.substr(0, 4), "ab  ");

    const std::string filling(largest, 'x');
    EXPECT_EQ(fix(string, 1, largest, filling, 40000, true), (Fixed{filling.substr(1) + '\0', 40000, true}));
    // Two-byte characters can use 32766 of the 32767 bytes, and the terminator takes two of those.
    // So 32764 bytes of text remain, and the odd last byte is still a dot.
    EXPECT_EQ(fix(nstring, 2, largest, filling.substr(1), largest - 1, true),
              (Fixed{filling.substr(3) + "\0\0."s, largest - 1, true}));
}

}  // namespace
}  // namespace qv
