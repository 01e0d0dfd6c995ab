#include "utils/etc/unicode_converters.h"

#include <algorithm>

#include "utils/etc/unicode.h"

namespace qv {
namespace {

constexpr uint8_t first_utf8_lead = 0xC0;
constexpr uint8_t last_utf8_lead = 0xF4;

// The first character's bytes; none when the text ends inside it.
Bytes peek_char(const CharsetInfo& charset, Bytes text) {
    const size_t size = 1 + charset.table_block->trail_count(text.front());
    return text.first(size <= text.size() ? size : 0);
}

}  // namespace

Utf8ToUnicodeConverter::Utf8ToUnicodeConverter(const CharsetInfo& target, const CharsetInfo& source)
    : CarryConverter{target, source} {
    set_valid(source.is_utf8() && target.is_utf16());
}

convert_result Utf8ToUnicodeConverter::convert_chunk(MutableBytes& out, Bytes& in, bool /*flush*/) {
    while (!in.empty() && !out.empty()) {
        const Bytes character = peek_char(source(), in);
        if (character.empty()) break;
        const uint8_t lead = character.front();
        char32_t code_point =
            lead >= first_utf8_lead && lead <= last_utf8_lead ? decode_utf8_sequence(character) : lead;
        if (code_point > last_code_point) {
            note_errors(convert_error::illegal);
            code_point = replacement_character;
        }
        if (utf16_size(code_point) > out.size()) break;
        put_utf16(out, code_point);
        in = in.subspan(character.size());
    }
    return convert_result::ok;
}

UnicodeToUtf8Converter::UnicodeToUtf8Converter(const CharsetInfo& target, const CharsetInfo& source)
    : CarryConverter{target, source} {
    set_valid(source.is_utf16() && target.is_utf8());
}

void UnicodeToUtf8Converter::reset() {
    CarryConverter::reset();
    checked_ = 0;
}

bool UnicodeToUtf8Converter::surrogates_are_paired(Bytes in) {
    while (checked_ < in.size()) {
        const Utf16Char next = peek_utf16(in.subspan(checked_));
        if (next.size == 0) break;
        if (is_surrogate(next.code_point)) return false;
        checked_ += next.size;
    }
    return true;
}

convert_result UnicodeToUtf8Converter::convert_chunk(MutableBytes& out, Bytes& in, bool /*flush*/) {
    if (!surrogates_are_paired(in)) {
        checked_ = 0;
        note_errors(convert_error::unmappable);
        return convert_result::unmappable;
    }
    for (Utf16Char next = peek_utf16(in); next.size != 0; next = peek_utf16(in)) {
        if (utf8_size(next.code_point) > out.size()) break;
        put_utf8(out, next.code_point);
        in = in.subspan(next.size);
        checked_ -= std::min(checked_, next.size);
    }
    return convert_result::ok;
}

convert_result MbcsToUnicodeConverter::convert_chunk(MutableBytes& out, Bytes& in, bool /*flush*/) {
    while (!in.empty() && !out.empty()) {
        const Bytes character = peek_char(source(), in);
        if (character.empty()) break;
        const bool is_ascii = character.front() <= last_ascii;
        if (!is_ascii) note_errors(convert_error::unmappable);
        put_unit(out, is_ascii ? char16_t{character.front()} : replacement_character);
        in = in.subspan(character.size());
    }
    return convert_result::ok;
}

convert_result UnicodeToMbcsConverter::convert_chunk(MutableBytes& out, Bytes& in, bool /*flush*/) {
    for (Utf16Char next = peek_utf16(in); next.size != 0 && !out.empty(); next = peek_utf16(in)) {
        if (next.code_point <= last_ascii) {
            put_byte(out, static_cast<uint8_t>(next.code_point));
        } else {
            Bytes substitution = bytes_of(target().substitution);
            if (substitution.size() > out.size()) break;
            transfer_bytes(out, substitution);
            note_errors(convert_error::unmappable);
            if (is_high_surrogate(next.code_point)) note_errors(convert_error::illegal);
        }
        in = in.subspan(next.size);
    }
    return convert_result::ok;
}

}  // namespace qv
