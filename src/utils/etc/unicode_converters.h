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

// An unpaired surrogate fails the conversion.
class UnicodeToUtf8Converter final : public CarryConverter {
public:
    UnicodeToUtf8Converter(const CharsetInfo& target, const CharsetInfo& source);

private:
    convert_result convert_chunk(MutableBytes& out, Bytes& in, bool flush) override;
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
