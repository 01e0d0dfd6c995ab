#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "utils/bytes.h"
#include "utils/etc/byte_stream.h"
#include "utils/etc/charset.h"
#include "utils/etc/collation_info.h"

namespace qv {

enum class case_option : char { ignored = 'n', significant = 'y', upper_first = 'A', lower_first = 'a' };
enum class accent_option : char { ignored = 'n', significant = 'y', french = 'f' };
enum class punctuation_option : char { unset = 'y', significant = 'p', ignorable = 'i', quaternary = 'q' };

// A table-driven collation heeds only whether case is ignored.
struct CollationOptions {
    case_option letter_case = case_option::ignored;
    accent_option accents = accent_option::ignored;
    punctuation_option punctuation = punctuation_option::significant;
    std::string icu_name{};  // the ICU locale
};

enum class target_case : uint8_t { lower, upper };
enum class key_bound : uint8_t { lower, upper };

struct CharComparison {
    int order;
    size_t left_length;  // of the characters compared
    size_t right_length;
};

struct PrefixMatch {
    bool matches;
    size_t text_length;  // of what matched
};

// How text of one charset compares, sorts, changes case and is classified. An `int` result is negative, zero or
// positive as the left value sorts before, with or after the right one. Operations that write return their count.
class Collation {
public:
    Collation(const Collation&) = delete;
    Collation& operator=(const Collation&) = delete;
    virtual ~Collation() = default;

    [[nodiscard]] const CollationInfo& info() const { return info_; }
    [[nodiscard]] const CharsetInfo& charset() const { return charset_; }
    [[nodiscard]] bool multibyte() const { return !charset_.is_single_byte(); }

    // The length of a whole character that begins with this byte.
    [[nodiscard]] size_t char_length(char lead) const { return 1 + trail_count(static_cast<uint8_t>(lead)); }

    // The first character, or as much of it as the text holds.
    [[nodiscard]] std::string_view first_char(std::string_view text) const {
        return text.empty() ? text : text.substr(0, char_length(text.front()));
    }

    [[nodiscard]] size_t char_count(std::string_view text) const;

    // The offset of the last character that begins before `position`; 0 when that is 0.
    [[nodiscard]] size_t prev_char(std::string_view text, size_t position) const;

    // Copies as much of the first character as fits.
    size_t copy_char(std::span<char> out, std::string_view text) const;

    // These look at the first character and are false for an empty text.
    [[nodiscard]] virtual bool is_alpha(std::string_view text) const = 0;
    [[nodiscard]] virtual bool is_digit(std::string_view text) const = 0;
    [[nodiscard]] virtual bool is_space(std::string_view text) const = 0;
    [[nodiscard]] bool is_alnum(std::string_view text) const { return is_alpha(text) || is_digit(text); }

    [[nodiscard]] virtual int compare_n(std::string_view left, std::string_view right) const = 0;
    [[nodiscard]] int compare(const char* left, const char* right) const { return compare_n(left, right); }

    // Each value ends at its terminator or after `limit` bytes.
    [[nodiscard]] int compare_bounded(const char* left, const char* right, size_t limit) const;

    [[nodiscard]] virtual int compare_streams(ByteInStream& left, ByteInStream& right) const = 0;
    [[nodiscard]] virtual int compare_streams_n(ByteInStream& left, size_t left_length, ByteInStream& right,
                                                size_t right_length) const = 0;

    // Compares the first character of each.
    [[nodiscard]] virtual CharComparison compare_char(std::string_view left, std::string_view right) const = 0;

    // Whether the text begins with the pattern, character by character.
    [[nodiscard]] virtual PrefixMatch match_prefix(std::string_view pattern, std::string_view text) const = 0;

    // The first character only.
    size_t lower_char(std::span<char> out, std::string_view text) const {
        return map_char(out, text, target_case::lower);
    }
    size_t upper_char(std::span<char> out, std::string_view text) const {
        return map_char(out, text, target_case::upper);
    }

    // A terminator, which is not counted, follows when it fits.
    size_t to_lower(std::span<char> out, std::string_view text) const {
        return map_case(out, text, target_case::lower);
    }
    size_t to_upper(std::span<char> out, std::string_view text) const {
        return map_case(out, text, target_case::upper);
    }

    size_t to_lower_stream(ByteOutStream& out, ByteInStream& in) const {
        return map_case_stream(out, in, target_case::lower);
    }
    size_t to_upper_stream(ByteOutStream& out, ByteInStream& in) const {
        return map_case_stream(out, in, target_case::upper);
    }

    // Whether changing case never changes a sort weight.
    [[nodiscard]] virtual bool case_insensitive_weights() const = 0;

    // Keys order bytewise as their values do. A key ends in a zero byte, which is counted, unless it had to be cut.
    virtual size_t sort_key(MutableBytes key, std::string_view text) const = 0;
    virtual size_t sort_key_stream(MutableBytes key, ByteInStream& in) const = 0;
    virtual size_t sort_key_stream_n(MutableBytes key, ByteInStream& in, size_t length) const = 0;

    // The room to reserve for the key of a value; a key that needs more is cut.
    [[nodiscard]] virtual size_t max_sort_key_length(size_t length) const = 0;

    // The part of a key that bounds a range search; an upper bound ends in 0xFF 0xFF.
    size_t sort_key_upper_bound(key_bound bound, MutableBytes out, Bytes key) const;

    // The start of the value's key, read as a base-256 number of that many digits.
    [[nodiscard]] virtual double float_key(std::string_view text, size_t digits) const = 0;

    // A value with that float key; empty when the collation cannot make one.
    [[nodiscard]] virtual std::string string_for_float_key(double value, size_t digits) const = 0;

    [[nodiscard]] virtual uint32_t hash(std::string_view text) const = 0;

protected:
    static constexpr double float_key_base = 256.0;

    Collation(const CollationInfo& info, const CharsetInfo& charset, const ByteMap& classes)
        : info_{info}, charset_{charset}, classes_{classes} {}

    virtual size_t map_char(std::span<char> out, std::string_view text, target_case to) const = 0;
    virtual size_t map_case_stream(ByteOutStream& out, ByteInStream& in, target_case to) const = 0;
    size_t map_case(std::span<char> out, std::string_view text, target_case to) const;

    // The leading bytes of a key, which a range search goes by.
    [[nodiscard]] virtual Bytes first_key_level(Bytes key) const = 0;

    [[nodiscard]] uint8_t class_of(uint8_t byte) const { return classes_[byte]; }
    [[nodiscard]] size_t trail_count(uint8_t lead) const {
        return multibyte() ? classes_[lead] & char_class::trail_count_mask : 0;
    }

private:
    const CollationInfo& info_;
    const CharsetInfo& charset_;
    ByteMap classes_;
};

}  // namespace qv
