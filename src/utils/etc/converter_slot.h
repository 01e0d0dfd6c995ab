#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "utils/etc/charset.h"
#include "utils/etc/converter.h"
#include "utils/etc/in_place.h"

namespace qv {

class LocaleCache;

struct Conversion {
    convert_result result;
    size_t produced;
};

// Always holds a converter: the best that there is for a pair of charsets. Serves one thread at a time.
class ConverterSlot {
public:
    // See converter_select.
    explicit ConverterSlot(LocaleCache& cache, const CharsetInfo* target = nullptr,
                           const CharsetInfo* source = nullptr);

    // Converts one whole text and adds no terminator.
    Conversion convert(std::span<char> out, std::string_view in);

    void close() { converter_->close(); }

    [[nodiscard]] Converter& converter() { return *converter_; }
    [[nodiscard]] const Converter& converter() const { return *converter_; }

private:
    friend bool converter_select(ConverterSlot& slot, const CharsetInfo* target, const CharsetInfo* source);

    static constexpr size_t largest_converter = 1440;

    [[nodiscard]] bool holds_exact(const CharsetInfo* target, const CharsetInfo* source) const;
    void build(const CharsetInfo& target, const CharsetInfo& source);

    LocaleCache& cache_;
    InPlace<Converter, largest_converter> converter_;
};

// True when the slot now holds an exact converter. Otherwise it holds one that keeps only ASCII or, when a charset is
// null, one that copies bytes.
bool converter_select(ConverterSlot& slot, const CharsetInfo* target, const CharsetInfo* source);

}  // namespace qv
