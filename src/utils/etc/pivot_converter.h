#pragma once

#include <cstddef>

#include "utils/etc/byte_queue.h"
#include "utils/etc/converter.h"
#include "utils/etc/icu_converters.h"
#include "utils/etc/in_place.h"
#include "utils/etc/locale_cache.h"

namespace qv {

// Converts between two charsets other than UTF-16 by way of UTF-16. Valid when both stages are exact.
class PivotConverter final : public Converter {
public:
    PivotConverter(LocaleCache& cache, const CharsetInfo& target, const CharsetInfo& source);

    void reset() override;
    convert_result convert(MutableBytes& out, Bytes& in, bool flush) override;
    [[nodiscard]] bool reports_errors() const override;
    void close() override;

private:
    static constexpr size_t pivot_size = 1024;
    using Stage = InPlace<Converter, sizeof(IcuToUnicodeConverter)>;

    convert_result fill_pivot(Bytes& in, bool flush);
    convert_result empty_pivot(MutableBytes& out, bool flush);

    Stage to_unicode_;
    Stage from_unicode_;
    ByteQueue<pivot_size> pivot_;
};

}  // namespace qv
