// Options, character classes, case mapping and comparison; the keys are in icu_sort_key.cpp.

#include "utils/etc/icu_collation.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "utils/etc/converter_slot.h"
#include "utils/etc/converting_stream.h"
#include "utils/etc/unicode.h"
#include "utils/fatal.h"

namespace qv {
namespace {

// The assertion's report names this line, whatever becomes of the file.
constexpr int comparison_failure_line = 283;

// compare_streams passes this for both lengths. No filled window is that large, so the shortcut in
// compare_streams_n is not taken, and StreamedValue reads as much as its buffer holds.
constexpr size_t unknown_length = SIZE_MAX;

int32_t length_of(std::string_view text) {
    return static_cast<int32_t>(text.size());
}

// `stream` is the pointer that map_case_stream hands to ICU. ConvertingOutStream has two bases, so
// the void pointer must be cast back to the very type it was made from.
int32_t write_for_icu(const void* bytes, int32_t count, void* stream) {
    const Bytes text{static_cast<const uint8_t*>(bytes), static_cast<size_t>(count)};
    return static_cast<int32_t>(stream_write(text, *static_cast<ConvertingOutStream*>(stream)));
}

int32_t read_for_icu(void* buffer, int32_t count, void* stream) {
    const MutableBytes room{static_cast<uint8_t*>(buffer), static_cast<size_t>(count)};
    return static_cast<int32_t>(stream_read(room, *static_cast<ConvertingInStream*>(stream)));
}

bool window_holds_value(ByteInStream& in, size_t length) {
    return in.buffered() != nullptr && in.buffered()->filled_window().size() == length;
}

// A value that is read from a stream: first its start, from which the window is cut, then all that follows the window.
class StreamedValue {
public:
    // A short value ends at its length, whatever else the stream holds.
    StreamedValue(ByteInStream& in, size_t length) : in_{in} {
        const MutableBytes room = buffer_.room();
        buffer_.grow(stream_read(room.first(std::min(length, room.size())), in_));
    }

    [[nodiscard]] std::string_view bytes() const { return text_of(buffer_.bytes()); }

    // Drops the first bytes and fills up from the stream.
    void advance(size_t count) {
        buffer_.pop(count);
        buffer_.grow(stream_read(buffer_.room(), in_));
    }

private:
    ByteInStream& in_;
    // One byte more than the window, so that window_of can tell a value of exactly 1024 bytes from
    // a long one.
    ByteQueue<IcuCollation::window_size + 1> buffer_;
};

// Compares the bytes behind two identical windows.
int stream_tie_break(StreamedValue& left, StreamedValue& right, size_t window_length) {
    // The first round drops the window, later rounds the whole buffer, which has just compared
    // equal. After windows of 1022 bytes, the 3 other bytes of a full buffer move to the front and
    // are compared with what follows them. The loop ends when both sides are empty.
    for (size_t equal = window_length; equal > 0; equal = left.bytes().size()) {
        left.advance(equal);
        right.advance(equal);
        if (const int order = left.bytes().compare(right.bytes())) return order;
    }
    return 0;
}

}  // namespace

// The charset's table_block is dereferenced here and must not be null; collation_construct refuses
// such a charset beforehand.
IcuCollation::IcuCollation(LocaleCache& cache, const CollationInfo& info, const CharsetInfo& charset,
                           IcuHandle<icu::UCollator> collator)
    : Collation{info, charset, charset.table_block->classes},
      cache_{cache},
      icu_{cache.icu()},
      collator_{std::move(collator)},
      byte_table_{cache.utf16_table(charset)} {}

bool IcuCollation::apply_options(const CollationOptions& options) {
    using icu::attribute, icu::attribute_value, icu::strength;

    // The quaternary level lies beyond those of accents and case, so it cannot do without them.
    const bool quaternary = options.punctuation == punctuation_option::quaternary;
    const bool ignore_case = options.letter_case == case_option::ignored;
    const bool ignore_accents = options.accents == accent_option::ignored;
    // Quaternary strength cannot ignore case, so upper_first takes the place of ignored.
    const case_option letter_case = quaternary && ignore_case ? case_option::upper_first : options.letter_case;

    // Any other punctuation option leaves the collator's own setting alone.
    if (options.punctuation == punctuation_option::significant) {
        set_attribute(attribute::alternate_handling, attribute_value::non_ignorable);
    } else if (quaternary || options.punctuation == punctuation_option::ignorable) {
        set_attribute(attribute::alternate_handling, attribute_value::shifted);
    }

    if (quaternary) {
        icu_.ucol_setStrength(collator_.get(), strength::quaternary);
    } else if (ignore_accents) {
        icu_.ucol_setStrength(collator_.get(), strength::primary);
        // Primary strength drops case along with accents; the case level brings back case alone.
        if (!ignore_case) set_attribute(attribute::case_level, attribute_value::on);
    } else {
        // Secondary strength keeps accents and drops case, tertiary keeps both.
        icu_.ucol_setStrength(collator_.get(), ignore_case ? strength::secondary : strength::tertiary);
    }

    if (options.accents == accent_option::french) set_attribute(attribute::french_collation, attribute_value::on);
    if (letter_case == case_option::upper_first) set_attribute(attribute::case_first, attribute_value::upper_first);
    if (letter_case == case_option::lower_first) set_attribute(attribute::case_first, attribute_value::lower_first);
    // Quaternary punctuation with ignored accents, for example, leaves accents significant and
    // returns false.
    return !(quaternary && (ignore_case || ignore_accents));
}

void IcuCollation::set_attribute(icu::attribute attribute, icu::attribute_value value) {
    icu::status status = icu::status::ok;
    icu_.ucol_setAttribute(collator_.get(), attribute, value, &status);
}

std::optional<char32_t> IcuCollation::decode_char(std::string_view text) const {
    // Bytes from 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could begin only
    // overlong ones. 0xF7 is the highest byte with four leading one bits, so no sequence is longer
    // than 4 bytes.
    constexpr uint8_t first_lead = 0xC2;
    constexpr uint8_t last_lead = 0xF7;
    if (text.empty()) return std::nullopt;
    const auto lead = static_cast<uint8_t>(text.front());
    if (lead <= last_ascii) return lead;
    if (byte_table_ != nullptr) return (*byte_table_)[lead];

    // The leading one bits give the length: 0xE2 is 11100010 and begins a sequence of 3 bytes.
    const auto length = static_cast<size_t>(std::countl_one(lead));
    if (lead < first_lead || lead > last_lead || length > text.size()) return std::nullopt;
    return decode_utf8_sequence(bytes_of(text).first(length));
}

bool IcuCollation::is_alpha(std::string_view text) const {
    const auto character = decode_char(text);
    // Text that is empty or cannot be decoded belongs to no class; the same holds for digits and
    // spaces.
    return character && icu_.u_isUAlphabetic(*character);
}

bool IcuCollation::is_digit(std::string_view text) const {
    const auto character = decode_char(text);
    // Decimal digits of every script count, but a superscript two does not, as its numeric type is
    // another.
    return character &&
           icu_.u_getIntPropertyValue(*character, icu::property::numeric_type) == icu::numeric_type_decimal;
}

bool IcuCollation::is_space(std::string_view text) const {
    const auto character = decode_char(text);
    return character && icu_.u_isWhitespace(*character);
}

size_t IcuCollation::map_char(std::span<char> out, std::string_view text, target_case to) const {
    // A character that is cut off by the end of the text is not mapped, and nothing is written.
    if (text.empty() || char_length(text.front()) > text.size()) return 0;
    return map_case(out, first_char(text), to);
}

// ICU maps UTF-16 in the middle of a chain: `text` decodes from `in` as ICU reads, and `mapped`
// encodes into `out` as ICU writes. Neither side needs the whole value in memory.
size_t IcuCollation::map_case_stream(ByteOutStream& out, ByteInStream& in, target_case to) const {
    ConverterSlot decoder{cache_, &cache_.utf16_charset(), &charset()};
    ConverterSlot encoder{cache_, &charset(), &cache_.utf16_charset()};
    ConvertingInStream text{decoder, in};
    ConvertingOutStream mapped{encoder, out};

    const icu::StreamCaseMapper map = to == target_case::upper ? icu_.TWL_strToUpper : icu_.TWL_strToLower;
    icu::status status = icu::status::ok;
    map(write_for_icu, &mapped, read_for_icu, &text, "", &status);
    // Must come before written_total is read. The destructor drains too, but only after the return
    // value has been computed.
    mapped.drain(true);
    return static_cast<size_t>(mapped.written_total());
}

IcuCollation::Window IcuCollation::window_of(std::string_view start) const {
    if (start.size() <= window_size) return {start, false};
    const size_t last_start = multibyte() ? prev_char(start, window_size) : window_size - 1;
    // The window should not split a character. If one of 3 bytes begins at 1022, it would end at
    // 1025, beyond 1024, so the window is cut to 1022 bytes.
    const bool ends_inside_char = last_start + char_length(start[last_start]) > window_size;
    // In UTF-8 an ASCII byte is a whole character, so a window that ends in one keeps its full
    // size, whatever length the byte at last_start announces.
    const bool ends_in_ascii = charset().is_utf8() && static_cast<uint8_t>(start[window_size - 1]) <= last_ascii;
    return {start.substr(0, ends_inside_char && !ends_in_ascii ? last_start : window_size), true};
}

int IcuCollation::compare_in_icu(std::string_view left, std::string_view right) const {
    // Text of a single-byte charset goes to ICU as it is, with the table that maps its bytes to
    // UTF-16. Other text is read through UTF-8 iterators.
    if (byte_table_ != nullptr) {
        return icu_.ucol_strcoll_sbcs(collator_.get(), byte_table_->data(), left.data(), length_of(left), right.data(),
                                      length_of(right));
    }
    icu::UCharIterator left_chars{};
    icu::UCharIterator right_chars{};
    icu_.uiter_setUTF8(&left_chars, left.data(), length_of(left));
    icu_.uiter_setUTF8(&right_chars, right.data(), length_of(right));
    icu::status status = icu::status::ok;
    const int order = icu_.ucol_strcollIter(collator_.get(), &left_chars, &right_chars, &status);
    if (!icu::failed(status)) return order;
    assertion_failed("strcollIter failed", "icu_collation", comparison_failure_line);
    // If the report returns, the texts count as a tie, which collation_compare then settles by
    // length and bytes.
    return 0;
}

int IcuCollation::collation_compare(Window left, Window right) const {
    const int order = compare_in_icu(left.text, right.text);
    return order != 0 ? order : collation_binary_compare(left, right);
}

int IcuCollation::collation_binary_compare(Window left, Window right) {
    if (left.is_long != right.is_long) return left.is_long ? 1 : -1;
    // Short values that ICU finds equal stay equal though their bytes may differ, as with ignored
    // case. Long ones must also agree byte for byte.
    return left.is_long ? left.text.compare(right.text) : 0;
}

int IcuCollation::compare_n(std::string_view left, std::string_view right) const {
    return collation_compare(window_of(left), window_of(right));
}

int IcuCollation::compare_streams(ByteInStream& left, ByteInStream& right) const {
    return compare_streams_n(left, unknown_length, right, unknown_length);
}

int IcuCollation::compare_streams_n(ByteInStream& left, size_t left_length, ByteInStream& right,
                                    size_t right_length) const {
    // Both values lie whole in their windows, so they are compared in place without reading from
    // the streams.
    if (window_holds_value(left, left_length) && window_holds_value(right, right_length)) {
        return compare_n(text_of(left.buffered()->window()), text_of(right.buffered()->window()));
    }
    StreamedValue left_value{left, left_length};
    StreamedValue right_value{right, right_length};
    const Window window = window_of(left_value.bytes());
    const int order = collation_compare(window, window_of(right_value.bytes()));
    // A tie means that both values are long or both short, and that long windows have identical
    // bytes. So the left window's flag and size speak for the right one too.
    return order == 0 && window.is_long ? stream_tie_break(left_value, right_value, window.text.size()) : order;
}

CharComparison IcuCollation::compare_char(std::string_view left, std::string_view right) const {
    const std::string_view left_char = first_char(left);
    const std::string_view right_char = first_char(right);
    return {compare_in_icu(left_char, right_char), left_char.size(), right_char.size()};
}

PrefixMatch IcuCollation::match_prefix(std::string_view pattern, std::string_view text) const {
    size_t matched = 0;
    // Each side advances by the length of its own character, as equal characters can differ in
    // size. In UTF-8, "K" equals the Kelvin sign, so the pattern loses 1 byte while `matched`
    // grows by 3.
    while (!pattern.empty() && matched < text.size()) {
        const CharComparison next = compare_char(pattern, text.substr(matched));
        if (next.order != 0) break;
        pattern.remove_prefix(next.left_length);
        matched += next.right_length;
    }
    // An empty pattern matches with length 0. If the text runs out first, the match fails, but
    // `matched` still tells how far it got.
    return {pattern.empty(), matched};
}

}  // namespace qv
