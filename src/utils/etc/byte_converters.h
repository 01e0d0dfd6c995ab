// The converters that take their input byte by byte, and so never hold part of a character.
#pragma once

#include <cstdint>
#include <optional>

#include "utils/etc/converter.h"
#include "utils/etc/locale_cache.h"

namespace qv {

class IdentityConverter final : public Converter {
public:
    // One that is not `exact` stands in when a charset is unknown.
    IdentityConverter(const CharsetInfo& charset, bool exact);

    convert_result convert(MutableBytes& out, Bytes& in, bool flush) override;
    [[nodiscard]] bool is_identity() const override { return true; }
};

// From one single-byte charset to another. Valid when the pair has a translation table.
class SbcsTableConverter final : public Converter {
public:
    SbcsTableConverter(LocaleCache& cache, const CharsetInfo& target, const CharsetInfo& source);

    convert_result convert(MutableBytes& out, Bytes& in, bool flush) override;

private:
    const ByteMap* table_;
};

// Valid from a single-byte charset to UTF-16.
class SbcsToUnicodeConverter final : public Converter {
public:
    SbcsToUnicodeConverter(LocaleCache& cache, const CharsetInfo& target, const CharsetInfo& source);

    void reset() override { pending_byte_.reset(); }
    convert_result convert(MutableBytes& out, Bytes& in, bool flush) override;

private:
    const Utf16Table* table_;
    std::optional<uint8_t> pending_byte_;  // the second half of a code unit that the output's end cut
};

}  // namespace qv
