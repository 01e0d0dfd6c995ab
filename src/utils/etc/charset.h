// The character sets that the library knows. Rows are constants: two are the same charset when their addresses are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "utils/flags.h"

namespace qv {

inline constexpr size_t charset_table_count = 56;
inline constexpr size_t byte_value_count = 256;

// The bytes below this one are ASCII in every charset but UTF-16.
inline constexpr size_t first_upper_byte = 0x80;
inline constexpr size_t upper_half_size = byte_value_count - first_upper_byte;

// One byte for each byte value.
using ByteMap = std::array<uint8_t, byte_value_count>;

// The characters of the bytes from first_upper_byte on.
using UpperHalf = std::array<char16_t, upper_half_size>;

// The bits of an entry of TableBlock::classes.
namespace char_class {
inline constexpr uint8_t trail_count_mask = 0x03;
inline constexpr uint8_t alpha = 0x20;
inline constexpr uint8_t digit = 0x40;
inline constexpr uint8_t space = 0x80;
}  // namespace char_class

// What each byte value of a charset weighs, maps to and is.
struct TableBlock {
    ByteMap weights;
    ByteMap weights_ignoring_case;
    ByteMap lower;
    ByteMap upper;
    ByteMap classes;

    [[nodiscard]] constexpr size_t trail_count(uint8_t lead) const {
        return classes[lead] & char_class::trail_count_mask;
    }
};

// Who calls a charset by a name.
enum class naming_standard : uint32_t {
    primary = 0x1,
    registered = 0x2,
    mime = 0x4,
    java = 0x8,
    other = 0x10,
    icu = 0x80,
    product = 0x100,
};

inline constexpr auto all_naming_standards = Flags<naming_standard>::from_bits(UINT32_MAX);

// A charset's name in each standard; empty where it has none. A zero byte follows every name that is not empty.
struct CharsetNames {
    std::string_view primary;
    std::string_view registered;
    std::string_view mime;
    std::string_view icu;
    std::string_view java;
    std::string_view short_name;
};

struct CharsetInfo {
    static constexpr uint8_t utf8_index = 54;
    static constexpr uint8_t utf16_index = 55;
    static constexpr int32_t no_code_page = -1;

    uint8_t index;  // unique and below charset_table_count, but not always the row's position
    CharsetNames names;
    int32_t number;
    int32_t code_page;
    uint8_t min_bytes;  // per character; the width of a code unit
    uint8_t max_bytes;
    std::string_view substitution;  // stands for a character that the charset lacks
    const UpperHalf* byte_table;    // null for a multi-byte charset
    const TableBlock* table_block;  // null for UTF-16
    std::string_view aliases;       // every name, separated by blanks

    [[nodiscard]] constexpr bool is_single_byte() const { return max_bytes == 1; }
    [[nodiscard]] constexpr bool is_utf8() const { return index == utf8_index; }
    [[nodiscard]] constexpr bool is_utf16() const { return index == utf16_index; }
};

[[nodiscard]] std::span<const CharsetInfo, charset_table_count> charset_table();

// Ignores blanks, hyphens, underscores and the case of ASCII letters.
[[nodiscard]] bool charset_name_equal(std::string_view left, std::string_view right);

[[nodiscard]] bool charset_has_alias(const CharsetInfo& charset, std::string_view name,
                                     Flags<naming_standard> standards = all_naming_standards);

// The first matching row, or null. Some names and code pages stand in two rows.
[[nodiscard]] const CharsetInfo* charset_by_name(std::string_view name,
                                                 Flags<naming_standard> standards = all_naming_standards);
[[nodiscard]] const CharsetInfo* charset_by_codepage(int32_t code_page);

}  // namespace qv
