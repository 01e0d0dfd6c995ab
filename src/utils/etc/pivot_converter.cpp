#include "utils/etc/pivot_converter.h"

#include "utils/etc/unicode_select.h"

namespace qv {

PivotConverter::PivotConverter(LocaleCache& cache, const CharsetInfo& target, const CharsetInfo& source)
    : Converter{target, source} {
    to_unicode_select(to_unicode_, cache, source);
    from_unicode_select(from_unicode_, cache, target);
    set_valid(to_unicode_->valid() && from_unicode_->valid());
}

void PivotConverter::reset() {
    Converter::reset();
    to_unicode_->reset();
    from_unicode_->reset();
    pivot_.clear();
}

convert_result PivotConverter::convert(MutableBytes& out, Bytes& in, bool flush) {
    for (;;) {
        const convert_result filled = fill_pivot(in, flush);
        if (failed(filled)) return filled;

        // A full pivot may end inside a surrogate pair, which a flush would destroy.
        const bool input_done = filled == convert_result::ok;
        const convert_result emptied = empty_pivot(out, flush && input_done);
        if (emptied != convert_result::ok || input_done) return emptied;
    }
}

convert_result PivotConverter::fill_pivot(Bytes& in, bool flush) {
    MutableBytes room = pivot_.room();
    const convert_result result = to_unicode_->convert(room, in, flush);
    pivot_.grow(pivot_.room().size() - room.size());
    note_errors(to_unicode_->errors());
    return result;
}

convert_result PivotConverter::empty_pivot(MutableBytes& out, bool flush) {
    Bytes rest = pivot_.bytes();
    const convert_result result = from_unicode_->convert(out, rest, flush);
    pivot_.pop(pivot_.size() - rest.size());
    note_errors(from_unicode_->errors());
    return result;
}

bool PivotConverter::reports_errors() const {
    return to_unicode_->reports_errors() && from_unicode_->reports_errors();
}

void PivotConverter::close() {
    to_unicode_->close();
    from_unicode_->close();
    Converter::close();
}

}  // namespace qv
