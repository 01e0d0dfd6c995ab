#include "utils/etc/byte_converters.h"

#include <algorithm>
#include <bit>

#include "utils/etc/byte_stream.h"
#include "utils/etc/unicode.h"

namespace qv {
namespace {

convert_result result_for(bool work_remains) {
    return work_remains ? convert_result::output_full : convert_result::ok;
}

}  // namespace

IdentityConverter::IdentityConverter(const CharsetInfo& charset, bool exact) : Converter{charset, charset} {
    set_valid(exact);
}

convert_result IdentityConverter::convert(MutableBytes& out, Bytes& in, bool /*flush*/) {
    transfer_bytes(out, in);
    return result_for(!in.empty());
}

SbcsTableConverter::SbcsTableConverter(LocaleCache& cache, const CharsetInfo& target, const CharsetInfo& source)
    : Converter{target, source}, table_{cache.translation_table_get(target, source)} {
    set_valid(table_ != nullptr);
}

convert_result SbcsTableConverter::convert(MutableBytes& out, Bytes& in, bool /*flush*/) {
    if (!valid()) return convert_result::failure;
    const MutableBytes room = out;
    for (uint8_t& byte : room.first(transfer_bytes(out, in))) byte = (*table_)[byte];
    return result_for(!in.empty());
}

SbcsToUnicodeConverter::SbcsToUnicodeConverter(LocaleCache& cache, const CharsetInfo& target, const CharsetInfo& source)
    : Converter{target, source}, table_{target.is_utf16() ? cache.utf16_table(source) : nullptr} {
    set_valid(table_ != nullptr);
}

convert_result SbcsToUnicodeConverter::convert(MutableBytes& out, Bytes& in, bool /*flush*/) {
    if (!valid()) return convert_result::failure;
    if (pending_byte_ && !out.empty()) {
        put_byte(out, *pending_byte_);
        pending_byte_.reset();
    }
    for (; !in.empty() && out.size() >= code_unit_size; in = in.subspan(1)) put_unit(out, (*table_)[in.front()]);
    if (!in.empty() && !out.empty()) {
        const auto [low, high] = std::bit_cast<std::array<uint8_t, code_unit_size>>((*table_)[in.front()]);
        in = in.subspan(1);
        put_byte(out, low);
        pending_byte_ = high;
    }
    return result_for(!in.empty() || pending_byte_.has_value());
}

}  // namespace qv
