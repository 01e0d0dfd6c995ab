#include "utils/etc/byte_tables.h"

#include <numeric>

#include "utils/bytes.h"
#include "utils/etc/icu_handle.h"
#include "utils/os/code_page.h"

namespace qv {
namespace {

constexpr char substitute_control = '\x1A';

constexpr UpperBytes upper_bytes = [] {
    UpperBytes bytes{};
    std::iota(bytes.begin(), bytes.end(), uint8_t{first_upper_byte});
    return bytes;
}();

// Runs one of ICU's two conversions over a whole half; true when each element gave exactly one.
template <class Convert, class Out, class In>
bool icu_convert_half(const IcuEntryTable& entries, const CharsetInfo& charset, Convert convert, Out* out,
                      const In* in) {
    icu::status status = icu::status::ok;
    const auto converter = icu_open_converter(entries, charset, status);
    if (!converter || icu::failed(status)) return false;
    const Out* out_end = out + upper_half_size;
    const In* in_end = in + upper_half_size;
    convert(converter.get(), &out, out_end, &in, in_end, nullptr, true, &status);
    return !icu::failed(status) && in == in_end && out == out_end;
}

}  // namespace

std::optional<UpperHalf> utf16_table_fill(const IcuEntryTable& entries, const CharsetInfo& charset) {
    if (!charset.is_single_byte()) return std::nullopt;
    if (charset.byte_table != nullptr) return *charset.byte_table;
    if (const auto characters = codepage_utf16_table(charset)) return characters;
    return icu_utf16_table(entries, charset);
}

std::optional<UpperHalf> codepage_utf16_table(const CharsetInfo& charset) {
    if (charset.code_page == CharsetInfo::no_code_page) return std::nullopt;
    UpperHalf characters{};
    if (code_page_to_utf16(charset.code_page, characters, upper_bytes) != characters.size()) return std::nullopt;
    return characters;
}

std::optional<UpperHalf> icu_utf16_table(const IcuEntryTable& entries, const CharsetInfo& charset) {
    UpperHalf characters{};
    if (charset.names.icu.empty() ||
        !icu_convert_half(entries, charset, entries.ucnv_toUnicode, characters.data(), text_of(upper_bytes).data())) {
        return std::nullopt;
    }
    return characters;
}

std::optional<UpperBytes> translation_table_fill(const IcuEntryTable& entries, const CharsetInfo& target,
                                                 const CharsetInfo& source) {
    if (const auto table = cvf_read_table(target, source)) return table;
    if (const auto table = codepage_translation_table(target, source)) return table;
    return icu_translation_table(entries, target, source);
}

std::optional<UpperBytes> codepage_translation_table(const CharsetInfo& target, const CharsetInfo& source) {
    const auto characters = codepage_utf16_table(source);
    if (!characters || target.code_page == CharsetInfo::no_code_page) return std::nullopt;
    UpperBytes table{};
    if (utf16_to_code_page(target.code_page, table, *characters, substitute_control) != table.size())
        return std::nullopt;
    return table;
}

std::optional<UpperBytes> icu_translation_table(const IcuEntryTable& entries, const CharsetInfo& target,
                                                const CharsetInfo& source) {
    const auto characters = icu_utf16_table(entries, source);
    if (!characters || target.names.icu.empty()) return std::nullopt;
    UpperBytes table{};
    auto* out = reinterpret_cast<char*>(table.data());
    if (!icu_convert_half(entries, target, entries.ucnv_fromUnicode, out, characters->data())) return std::nullopt;
    return table;
}

}  // namespace qv
