// The built-in converters between UTF-16 and the multi-byte charsets.
#pragma once

#include "utils/etc/carry_converter.h"

namespace qv {

// Lenient: stray bytes stand for themselves, and overlong forms and wrong trail bytes pass.
class Utf8ToUnicodeConverter final : public CarryConverter {
public:
    Utf8ToUnicodeConverter(const CharsetInfo& target, const CharsetInfo& source);

private:
    convert_result convert_chunk(MutableBytes& out, Bytes& in, bool flush) override;
};

// An unpaired surrogate fails the conversion, even when it lies beyond what the output has room for.
class UnicodeToUtf8Converter final : public CarryConverter {
public:
    UnicodeToUtf8Converter(const CharsetInfo& target, const CharsetInfo& source);

    void reset() override;

private:
    convert_result convert_chunk(MutableBytes& out, Bytes& in, bool flush) override;
    bool surrogates_are_paired(Bytes in);

    // How much of the input not yet taken is known to be sound. Looking at it again for every chunk would take
    // quadratic time when a long text is converted into small buffers.
    size_t checked_ = 0;
};

// The last two are the resort when ICU is missing. They keep ASCII, substitute everything else and are never valid.
class MbcsToUnicodeConverter final : public CarryConverter {
public:
    MbcsToUnicodeConverter(const CharsetInfo& target, const CharsetInfo& source) : CarryConverter{target, source} {}

private:
    convert_result convert_chunk(MutableBytes& out, Bytes& in, bool flush) override;
};

class UnicodeToMbcsConverter final : public CarryConverter {
public:
    UnicodeToMbcsConverter(const CharsetInfo& target, const CharsetInfo& source) : CarryConverter{target, source} {}

private:
    convert_result convert_chunk(MutableBytes& out, Bytes& in, bool flush) override;
};

}  // namespace qv
