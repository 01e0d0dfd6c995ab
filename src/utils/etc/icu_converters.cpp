#include "utils/etc/icu_converters.h"

#include <algorithm>
#include <utility>

namespace qv {

IcuConverter::IcuConverter(const IcuEntryTable& entries, const CharsetInfo& target, const CharsetInfo& source)
    : CarryConverter{target, source}, entries_{entries}, handle_{nullptr, entries.ucnv_close} {}

void IcuConverter::reset() {
    CarryConverter::reset();
    pending_ = convert_result::ok;
    overflowed_ = false;
}

void IcuConverter::close() {
    handle_.reset();
    CarryConverter::close();
}

void IcuConverter::icu_error_severity(icu::status status) {
    const auto note = [this](convert_result severity, Flags<convert_error> errors) {
        pending_ = std::max(pending_, severity);
        note_errors(errors);
    };
    switch (status) {
        case icu::status::invalid_char: return note(convert_result::unmappable, convert_error::unmappable);
        case icu::status::truncated_char: return note(convert_result::truncated, convert_error::truncated);
        case icu::status::illegal_char: return note(convert_result::illegal, convert_error::illegal);
        case icu::status::buffer_overflow: return;
        default:
            if (icu::failed(status)) note(convert_result::failure, {});
    }
}

template <class Out, class In, class Convert>
convert_result IcuConverter::run(Convert convert, MutableBytes& out, Bytes& in, bool flush) {
    if (!handle_) return convert_result::failure;
    Out* const out_start = reinterpret_cast<Out*>(out.data());
    const In* const in_start = reinterpret_cast<const In*>(in.data());
    Out* out_next = out_start;
    const In* in_next = in_start;
    icu::status status = icu::status::ok;
    convert(handle_.get(), &out_next, out_start + out.size() / sizeof(Out), &in_next, in_start + in.size() / sizeof(In),
            nullptr, flush, &status);
    out = out.subspan(static_cast<size_t>(out_next - out_start) * sizeof(Out));
    in = in.subspan(static_cast<size_t>(in_next - in_start) * sizeof(In));

    // ICU may have taken a character of which it could write only a part.
    overflowed_ = status == icu::status::buffer_overflow;
    icu_error_severity(status);
    return std::exchange(pending_, convert_result::ok);
}

IcuToUnicodeConverter::IcuToUnicodeConverter(const IcuEntryTable& entries, const CharsetInfo& target,
                                             const CharsetInfo& source)
    : IcuConverter{entries, target, source} {
    icu::status status = icu::status::ok;
    handle_ = icu_open_converter(entries, source, status);
    if (!handle_) return;
    entries.ucnv_setToUCallBack(handle_.get(), on_error, this, &previous_callback_, &previous_context_, &status);
    set_valid(status == icu::status::ok);
}

void IcuToUnicodeConverter::reset() {
    if (handle_) entries_.ucnv_resetToUnicode(handle_.get());
    IcuConverter::reset();
}

convert_result IcuToUnicodeConverter::convert_chunk(MutableBytes& out, Bytes& in, bool flush) {
    return run<char16_t, char>(entries_.ucnv_toUnicode, out, in, flush);
}

void IcuToUnicodeConverter::on_error(void* context, void* arguments, const char* bytes, int32_t length, int32_t reason,
                                     icu::status* status) {
    auto& self = *static_cast<IcuToUnicodeConverter*>(context);
    self.icu_error_severity(*status);
    self.previous_callback_(self.previous_context_, arguments, bytes, length, reason, status);
}

IcuFromUnicodeConverter::IcuFromUnicodeConverter(const IcuEntryTable& entries, const CharsetInfo& target,
                                                 const CharsetInfo& source)
    : IcuConverter{entries, target, source} {
    icu::status status = icu::status::ok;
    handle_ = icu_open_converter(entries, target, status);
    if (!handle_) return;
    entries.ucnv_setFromUCallBack(handle_.get(), on_error, this, &previous_callback_, &previous_context_, &status);
    set_valid(status == icu::status::ok);
}

void IcuFromUnicodeConverter::reset() {
    if (handle_) entries_.ucnv_resetFromUnicode(handle_.get());
    IcuConverter::reset();
}

convert_result IcuFromUnicodeConverter::convert_chunk(MutableBytes& out, Bytes& in, bool flush) {
    return run<char, char16_t>(entries_.ucnv_fromUnicode, out, in, flush);
}

void IcuFromUnicodeConverter::on_error(void* context, void* arguments, const char16_t* units, int32_t length,
                                       int32_t code_point, int32_t reason, icu::status* status) {
    auto& self = *static_cast<IcuFromUnicodeConverter*>(context);
    self.icu_error_severity(*status);
    self.previous_callback_(self.previous_context_, arguments, units, length, code_point, reason, status);
}

}  // namespace qv
