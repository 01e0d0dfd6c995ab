/*
 * Chooses a converter for a pair of charsets, builds it in the slot and runs whole texts through
 * it. converter_select keeps a valid converter that already serves the pair; otherwise build picks
 * identity, a UTF-16 converter, a byte table or, last, a pivot. ConverterSlot::convert then uses
 * whatever was selected.
 */
#include "utils/etc/converter_slot.h"

#include "utils/etc/byte_converters.h"
#include "utils/etc/locale_cache.h"
#include "utils/etc/pivot_converter.h"
#include "utils/etc/unicode_select.h"

namespace qv {

ConverterSlot::ConverterSlot(LocaleCache& cache, const CharsetInfo* target, const CharsetInfo* source) : cache_{cache} {
    converter_select(*this, target, source);
}

bool converter_select(ConverterSlot& slot, const CharsetInfo* target, const CharsetInfo* source) {
    if (target == nullptr || source == nullptr) {
        slot.converter_.emplace<IdentityConverter>(slot.cache_.ascii_charset(), false);
    } else if (!slot.holds_exact(target, source)) {
        slot.build(*target, *source);
    }
    return slot.converter_->valid();
}

bool ConverterSlot::holds_exact(const CharsetInfo* target, const CharsetInfo* source) const {
    // A closed converter or a lossy fallback is not valid, so asking for the same pair again
    // builds it anew.
    return converter_ && converter_->valid() && &converter_->target() == target && &converter_->source() == source;
}

void ConverterSlot::build(const CharsetInfo& target, const CharsetInfo& source) {
    if (&target == &source) {
        converter_.emplace<IdentityConverter>(source, true);
    } else if (target.is_utf16()) {
        to_unicode_select(converter_, cache_, source);
    } else if (source.is_utf16()) {
        from_unicode_select(converter_, cache_, target);
    } else if (!converter_.emplace<SbcsTableConverter>(cache_, target, source).valid()) {
        converter_.emplace<PivotConverter>(cache_, target, source);
    }
}

Conversion ConverterSlot::convert(std::span<char> out, std::string_view in) {
    MutableBytes room = writable_bytes_of(out);
    Bytes rest = bytes_of(in);
    converter_->reset();
    const convert_result result = converter_->convert(room, rest, true);
    // convert cuts what it wrote from the front of `room`: of 100 bytes with 60 left, 40 were
    // produced.
    return {result, out.size() - room.size()};
}

}  // namespace qv
