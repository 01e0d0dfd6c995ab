// Converters between UTF-16 and any charset that ICU knows; never valid without ICU. ICU substitutes what it cannot
// convert and goes on, but the call then ends with a failure.
#pragma once

#include <cstdint>

#include "utils/etc/carry_converter.h"
#include "utils/etc/icu_entry_table.h"
#include "utils/etc/icu_handle.h"

namespace qv {

class IcuConverter : public CarryConverter {
public:
    void reset() override;
    void close() final;

protected:
    IcuConverter(const IcuEntryTable& entries, const CharsetInfo& target, const CharsetInfo& source);

    // Turns a status of ICU's into error flags and into the severity of the current chunk.
    void icu_error_severity(icu::status status);

    // Runs ucnv_toUnicode or ucnv_fromUnicode.
    template <class Out, class In, class Convert>
    convert_result run(Convert convert, MutableBytes& out, Bytes& in, bool flush);

    [[nodiscard]] bool holds_output() const final { return overflowed_; }

    const IcuEntryTable& entries_;
    IcuHandle<icu::UConverter> handle_;

private:
    convert_result pending_ = convert_result::ok;
    bool overflowed_ = false;
};

// The destructors close the handle themselves, because closing calls the callback one last time.
class IcuToUnicodeConverter final : public IcuConverter {
public:
    IcuToUnicodeConverter(const IcuEntryTable& entries, const CharsetInfo& target, const CharsetInfo& source);
    ~IcuToUnicodeConverter() override { close(); }

    void reset() override;

private:
    convert_result convert_chunk(MutableBytes& out, Bytes& in, bool flush) override;
    static void on_error(void* context, void* arguments, const char* bytes, int32_t length, int32_t reason,
                         icu::status* status);

    icu::ToUnicodeCallback previous_callback_ = nullptr;
    void* previous_context_ = nullptr;
};

class IcuFromUnicodeConverter final : public IcuConverter {
public:
    IcuFromUnicodeConverter(const IcuEntryTable& entries, const CharsetInfo& target, const CharsetInfo& source);
    ~IcuFromUnicodeConverter() override { close(); }

    void reset() override;

private:
    convert_result convert_chunk(MutableBytes& out, Bytes& in, bool flush) override;
    static void on_error(void* context, void* arguments, const char16_t* units, int32_t length, int32_t code_point,
                         int32_t reason, icu::status* status);

    icu::FromUnicodeCallback previous_callback_ = nullptr;
    void* previous_context_ = nullptr;
};

}  // namespace qv
