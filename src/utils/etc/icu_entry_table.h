// The product's optional ICU build, qvicu10.dll, and the part of its interface that the library uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utils/os/library.h"

namespace qv {
namespace icu {

// Negative values are warnings.
enum class status : int32_t {
    ok = 0,
    missing_resource = 2,
    needs_more_input = 8,
    invalid_char = 10,
    truncated_char = 11,
    illegal_char = 12,
    buffer_overflow = 15,
};

[[nodiscard]] constexpr bool failed(status code) {
    return code > status::ok;
}

enum class attribute : int32_t { french_collation = 0, alternate_handling = 1, case_first = 2, case_level = 3 };
enum class attribute_value : int32_t { on = 17, shifted = 20, non_ignorable = 21, lower_first = 24, upper_first = 25 };
enum class strength : int32_t { primary = 0, secondary = 1, tertiary = 2, quaternary = 3 };
enum class property : int32_t { numeric_type = 0x1009 };
inline constexpr int32_t numeric_type_decimal = 1;

struct UConverter;
struct UCollator;

// Room for a character iterator, whose fields only ICU reads.
struct UCharIterator {
    alignas(void*) std::byte storage[128];
};

using ToUnicodeCallback = void (*)(void* context, void* arguments, const char* bytes, int32_t length, int32_t reason,
                                   status* code);
using FromUnicodeCallback = void (*)(void* context, void* arguments, const char16_t* units, int32_t length,
                                     int32_t code_point, int32_t reason, status* code);

// Both move bytes of UTF-16 text and return how many.
using Writer = int32_t (*)(const void* bytes, int32_t count, void* context);
using Reader = int32_t (*)(void* buffer, int32_t count, void* context);

using StreamCaseMapper = int32_t (*)(Writer writer, void* writer_context, Reader reader, void* reader_context,
                                     const char* locale, status* code);
using CaseMapper = int32_t (*)(char16_t* out, int32_t room, const char16_t* text, int32_t length, const char* locale,
                               status* code);

}  // namespace icu

// No entry is ever null: one that the library lacks, and each one when there is no library, is a fallback that does
// nothing or reports icu::status::missing_resource.
class IcuEntryTable {
public:
    // Looks for the library among the product's files and keeps it loaded for the table's life.
    IcuEntryTable();

    icu::UConverter* (*ucnv_open)(const char* name, icu::status* code);
    void (*ucnv_resetToUnicode)(icu::UConverter* converter);
    void (*ucnv_resetFromUnicode)(icu::UConverter* converter);
    void (*ucnv_close)(icu::UConverter* converter);
    void (*ucnv_toUnicode)(icu::UConverter* converter, char16_t** out, const char16_t* out_end, const char** in,
                           const char* in_end, int32_t* offsets, bool flush, icu::status* code);
    void (*ucnv_fromUnicode)(icu::UConverter* converter, char** out, const char* out_end, const char16_t** in,
                             const char16_t* in_end, int32_t* offsets, bool flush, icu::status* code);
    void (*ucnv_setFallback)(icu::UConverter* converter, bool on);
    void (*ucnv_setFromUCallBack)(icu::UConverter* converter, icu::FromUnicodeCallback callback, void* context,
                                  icu::FromUnicodeCallback* previous, void** previous_context, icu::status* code);
    void (*ucnv_setToUCallBack)(icu::UConverter* converter, icu::ToUnicodeCallback callback, void* context,
                                icu::ToUnicodeCallback* previous, void** previous_context, icu::status* code);

    icu::UCollator* (*ucol_open)(const char* locale, icu::status* code);
    void (*ucol_close)(icu::UCollator* collator);
    void (*ucol_setAttribute)(icu::UCollator* collator, icu::attribute attribute, icu::attribute_value value,
                              icu::status* code);
    void (*ucol_setStrength)(icu::UCollator* collator, icu::strength strength);
    int32_t (*ucol_strcoll)(const icu::UCollator* collator, const char16_t* left, int32_t left_length,
                            const char16_t* right, int32_t right_length);
    int32_t (*ucol_strcollIter)(const icu::UCollator* collator, icu::UCharIterator* left, icu::UCharIterator* right,
                                icu::status* code);
    void (*uiter_setUTF8)(icu::UCharIterator* iterator, const char* text, int32_t length);

    bool (*u_isUAlphabetic)(char32_t code_point);
    int32_t (*u_getIntPropertyValue)(char32_t code_point, icu::property property);
    bool (*u_isWhitespace)(char32_t code_point);
    icu::CaseMapper u_strToLower;
    icu::CaseMapper u_strToUpper;
    int32_t (*uloc_canonicalize)(const char* locale, char* out, int32_t room, icu::status* code);

    // The rest exist only in the product's build. The key functions write at most `size` bytes, and no terminator.
    int32_t (*ucol_getSortKeyPrefix)(const icu::UCollator* collator, const char16_t* text, int32_t length, uint8_t* key,
                                     int32_t size, bool is_final, icu::status* code);
    int32_t (*ucol_getSortKeyPrefixSBCS)(const icu::UCollator* collator, const char* text, int32_t length, uint8_t* key,
                                         int32_t size, const char16_t* byte_table, bool is_final, icu::status* code);
    int32_t (*ucol_getSortKeyPrefixUTF8)(const icu::UCollator* collator, const char* text, int32_t length, uint8_t* key,
                                         int32_t size, bool is_final, icu::status* code);
    int32_t (*ucol_strcoll_sbcs)(const icu::UCollator* collator, const char16_t* byte_table, const char* left,
                                 int32_t left_length, const char* right, int32_t right_length);
    icu::StreamCaseMapper TWL_strToUpper;
    icu::StreamCaseMapper TWL_strToLower;
    int32_t (*TWLGetICUDataset)();

private:
    DynamicLibrary library_;
};

}  // namespace qv
