// Plays qvicu10.dll: the host's ICU under the names of ICU 3.4, and the product's extra entries written over it.

#include <stdlib.h>
#include <string.h>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uiter.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

// Lets code in Windows' calling convention use the host's ICU, whose functions follow the host's
// own. Most entries only change the convention and pass their arguments on. Converters need a
// wrapper, because ICU calls back into the caller's code while it converts. The extra entries turn
// their text into UTF-16 where it is not that already, and leave collation and case to ICU.
// Whatever is called across the border needs this attribute, or its arguments are looked for in
// the wrong registers.
#define WINDOWS __attribute__((ms_abi))

// Conversion. ICU cannot call a callback in Windows' convention, so each converter relays to its caller's.

typedef void(WINDOWS* ToCallback)(const void*, UConverterToUnicodeArgs*, const char*, int32_t, UConverterCallbackReason,
                                  UErrorCode*);
typedef void(WINDOWS* FromCallback)(const void*, UConverterFromUnicodeArgs*, const UChar*, int32_t, UChar32,
                                    UConverterCallbackReason, UErrorCode*);

// The caller's handle for a converter. It owns the ICU converter and only borrows the two
// contexts. ICU holds its address as the context of both relays, so it must stay in place until
// the ICU converter is closed.
typedef struct {
    UConverter* icu;
    ToCallback to_callback;
    const void* to_context;
    FromCallback from_callback;
    const void* from_context;
} Converter;

// ICU's default callback in Windows' convention. A caller that replaces it gets this pointer back
// as the previous one, and can call it or set it again.
static WINDOWS void substitute_to(const void* context, UConverterToUnicodeArgs* arguments, const char* bytes,
                                  int32_t length, UConverterCallbackReason reason, UErrorCode* status) {
    UCNV_TO_U_CALLBACK_SUBSTITUTE(context, arguments, bytes, length, reason, status);
}

static WINDOWS void substitute_from(const void* context, UConverterFromUnicodeArgs* arguments, const UChar* units,
                                    int32_t length, UChar32 code_point, UConverterCallbackReason reason,
                                    UErrorCode* status) {
    UCNV_FROM_U_CALLBACK_SUBSTITUTE(context, arguments, units, length, code_point, reason, status);
}

// ICU passes the wrapper as the context, and the caller's callback gets its own context in its
// place. The arguments go through as they are, so the converter they name is ICU's own and not the
// wrapper.
static void relay_to(const void* context, UConverterToUnicodeArgs* arguments, const char* bytes, int32_t length,
                     UConverterCallbackReason reason, UErrorCode* status) {
    const Converter* converter = context;
    converter->to_callback(converter->to_context, arguments, bytes, length, reason, status);
}

static void relay_from(const void* context, UConverterFromUnicodeArgs* arguments, const UChar* units, int32_t length,
                       UChar32 code_point, UConverterCallbackReason reason, UErrorCode* status) {
    const Converter* converter = context;
    converter->from_callback(converter->from_context, arguments, units, length, code_point, reason, status);
}

// ICU 72 has later editions of these five tables.
static const char* host_name(const char* name) {
    // Names match only in this exact spelling, and any other goes to ICU as it is. For example,
    // "ibm-1375_P100-2003" opens "ibm-1375_P100-2008".
    static const char* const renamed[][2] = {
        {"ibm-33722_P12A-1999", "ibm-33722_P12A_P12A-2009_U2"},
        {"macos-6-10.2", "macos-6_2-10.4"},
        {"ibm-1375_P100-2003", "ibm-1375_P100-2008"},
        {"ibm-970_P110-1995", "ibm-970_P110_P110-2006_U2"},
        {"windows-1256-2000", "ibm-9448_X100-2005"},
    };
    for (size_t row = 0; row < sizeof renamed / sizeof *renamed; ++row) {
        if (strcmp(name, renamed[row][0]) == 0) return renamed[row][1];
    }
    return name;
}

WINDOWS Converter* ucnv_open_3_4(const char* name, UErrorCode* status) {
    UConverter* icu = ucnv_open(host_name(name), status);
    // The status already holds ICU's reason, and there is nothing to free yet.
    if (icu == NULL) return NULL;
    Converter* converter = malloc(sizeof *converter);
    *converter = (Converter){.icu = icu, .to_callback = substitute_to, .from_callback = substitute_from};
    // The relays stay installed for the converter's whole life. Later changes of callback touch
    // only the wrapper's fields, which were filled in above, before a relay could read them.
    ucnv_setToUCallBack(icu, relay_to, converter, NULL, NULL, status);
    ucnv_setFromUCallBack(icu, relay_from, converter, NULL, NULL, status);
    return converter;
}

WINDOWS void ucnv_close_3_4(Converter* converter) {
    // ICU may tell the callbacks that the converter is closing, and the relays then read the
    // wrapper. So it is freed last, and the caller's contexts must still be valid here.
    ucnv_close(converter->icu);
    free(converter);
}

WINDOWS void ucnv_resetToUnicode_3_4(Converter* converter) {
    // ICU may report the reset to the callback as well, so the caller's code can run during this
    // call.
    ucnv_resetToUnicode(converter->icu);
}

WINDOWS void ucnv_resetFromUnicode_3_4(Converter* converter) {
    ucnv_resetFromUnicode(converter->icu);
}

// ICU moves both out and in forward as it converts, so after a full output buffer the caller can
// go on from where they stand. The caller's callback runs inside this call.
WINDOWS void ucnv_toUnicode_3_4(Converter* converter, UChar** out, const UChar* out_end, const char** in,
                                const char* in_end, int32_t* offsets, UBool flush, UErrorCode* status) {
    ucnv_toUnicode(converter->icu, out, out_end, in, in_end, offsets, flush, status);
}

WINDOWS void ucnv_fromUnicode_3_4(Converter* converter, char** out, const char* out_end, const UChar** in,
                                  const UChar* in_end, int32_t* offsets, UBool flush, UErrorCode* status) {
    ucnv_fromUnicode(converter->icu, out, out_end, in, in_end, offsets, flush, status);
}

WINDOWS void ucnv_setFallback_3_4(Converter* converter, UBool on) {
    ucnv_setFallback(converter->icu, on);
}

// Swaps the fields that relay_to reads, without a call to ICU. On a fresh converter the previous
// callback is substitute_to and its context is null. A status that has already failed changes
// nothing, not even the two outputs, which must otherwise point to valid storage.
WINDOWS void ucnv_setToUCallBack_3_4(Converter* converter, ToCallback callback, const void* context,
                                     ToCallback* previous, const void** previous_context, UErrorCode* status) {
    if (U_FAILURE(*status)) return;
    *previous = converter->to_callback;
    *previous_context = converter->to_context;
    converter->to_callback = callback;
    converter->to_context = context;
}

// The same swap for the other direction. The two directions keep separate callbacks and contexts.
WINDOWS void ucnv_setFromUCallBack_3_4(Converter* converter, FromCallback callback, const void* context,
                                       FromCallback* previous, const void** previous_context, UErrorCode* status) {
    if (U_FAILURE(*status)) return;
    *previous = converter->from_callback;
    *previous_context = converter->from_context;
    converter->from_callback = callback;
    converter->from_context = context;
}

// Collation, properties and case.

WINDOWS UCollator* ucol_open_3_4(const char* locale, UErrorCode* status) {
    // A collator goes out as ICU's own pointer, since none of these entries gives it a callback of
    // the caller's.
    return ucol_open(locale, status);
}

WINDOWS void ucol_close_3_4(UCollator* collator) {
    ucol_close(collator);
}

WINDOWS void ucol_setAttribute_3_4(UCollator* collator, UColAttribute attribute, UColAttributeValue value,
                                   UErrorCode* status) {
    ucol_setAttribute(collator, attribute, value, status);
}

WINDOWS void ucol_setStrength_3_4(UCollator* collator, UCollationStrength strength) {
    ucol_setStrength(collator, strength);
}

WINDOWS int32_t ucol_strcoll_3_4(const UCollator* collator, const UChar* left, int32_t left_length, const UChar* right,
                                 int32_t right_length) {
    return ucol_strcoll(collator, left, left_length, right, right_length);
}

WINDOWS int32_t ucol_strcollIter_3_4(const UCollator* collator, UCharIterator* left, UCharIterator* right,
                                     UErrorCode* status) {
    // ICU calls the functions stored in the iterators in the host's convention. They therefore
    // have to be set up by uiter_setUTF8_3_4, which stores ICU's own functions there.
    return ucol_strcollIter(collator, left, right, status);
}

WINDOWS void uiter_setUTF8_3_4(UCharIterator* iterator, const char* text, int32_t length) {
    // The iterator points into the text and makes no copy, so the text must outlive it.
    uiter_setUTF8(iterator, text, length);
}

WINDOWS UBool u_isUAlphabetic_3_4(UChar32 code_point) {
    return u_isUAlphabetic(code_point);
}

WINDOWS int32_t u_getIntPropertyValue_3_4(UChar32 code_point, UProperty property) {
    return u_getIntPropertyValue(code_point, property);
}

WINDOWS UBool u_isWhitespace_3_4(UChar32 code_point) {
    return u_isWhitespace(code_point);
}

WINDOWS int32_t u_strToLower_3_4(UChar* out, int32_t room, const UChar* text, int32_t length, const char* locale,
                                 UErrorCode* status) {
    return u_strToLower(out, room, text, length, locale, status);
}

WINDOWS int32_t u_strToUpper_3_4(UChar* out, int32_t room, const UChar* text, int32_t length, const char* locale,
                                 UErrorCode* status) {
    return u_strToUpper(out, room, text, length, locale, status);
}

WINDOWS int32_t uloc_canonicalize_3_4(const char* locale, char* out, int32_t room, UErrorCode* status) {
    return uloc_canonicalize(locale, out, room, status);
}

// The product's extra entries.

static UChar* allocate_units(int32_t count) {
    // The extra unit leaves room for a terminating zero and keeps the size above zero for empty
    // text. The caller frees the result.
    return malloc((count + 1) * sizeof(UChar));
}

// Gives one unit for each byte, so the length stays the same and has to be a real count, not a
// marker for terminated text. The bytes are unsigned: 0xE9 reads entry 233 of the table. The
// result is not terminated.
static UChar* widen(const UChar* byte_table, const uint8_t* text, int32_t length) {
    UChar* units = allocate_units(length);
    for (int32_t at = 0; at < length; ++at) units[at] = byte_table[text[at]];
    return units;
}

WINDOWS int32_t ucol_strcoll_sbcs(const UCollator* collator, const UChar* byte_table, const uint8_t* left,
                                  int32_t left_length, const uint8_t* right, int32_t right_length) {
    UChar* left_units = widen(byte_table, left, left_length);
    UChar* right_units = widen(byte_table, right, right_length);
    const int32_t order = ucol_strcoll(collator, left_units, left_length, right_units, right_length);
    free(left_units);
    free(right_units);
    return order;
}

// Further text may change even the first byte of a key, so a text that is not final always needs more.
WINDOWS int32_t ucol_getSortKeyPrefix(const UCollator* collator, const UChar* text, int32_t length, uint8_t* key,
                                      int32_t size, UBool is_final, UErrorCode* status) {
    if (!is_final) {
        *status = U_INDEX_OUTOFBOUNDS_ERROR;
        // The key stays untouched, and the caller has to come back with is_final set to get any
        // bytes.
        return 0;
    }
    // This call only measures, and the size it returns includes the key's terminating zero byte.
    const int32_t terminated_size = ucol_getSortKey(collator, text, length, NULL, 0);
    uint8_t* whole = malloc(terminated_size);
    ucol_getSortKey(collator, text, length, whole, terminated_size);
    // The zero byte is not part of the prefix. A key of 8 bytes with its zero gives 7 bytes if
    // size is 20, and the first 4 if size is 4.
    const int32_t count = terminated_size - 1 < size ? terminated_size - 1 : size;
    if (count > 0) memcpy(key, whole, count);
    free(whole);
    return count;
}

WINDOWS int32_t ucol_getSortKeyPrefixSBCS(const UCollator* collator, const uint8_t* text, int32_t length, uint8_t* key,
                                          int32_t size, const UChar* byte_table, UBool is_final, UErrorCode* status) {
    UChar* units = widen(byte_table, text, length);
    const int32_t count = ucol_getSortKeyPrefix(collator, units, length, key, size, is_final, status);
    free(units);
    return count;
}

WINDOWS int32_t ucol_getSortKeyPrefixUTF8(const UCollator* collator, const char* text, int32_t length, uint8_t* key,
                                          int32_t size, UBool is_final, UErrorCode* status) {
    const UChar32 replacement_character = 0xFFFD;
    // UTF-8 never becomes more units than it has bytes: three bytes make one unit, and four make
    // two. A malformed byte becomes at most one replacement character. So the byte length is room
    // enough, and unit_count tells how much of it is used.
    UChar* units = allocate_units(length);
    int32_t unit_count = 0;
    u_strFromUTF8WithSub(units, length + 1, &unit_count, text, length, replacement_character, NULL, status);
    const int32_t count = ucol_getSortKeyPrefix(collator, units, unit_count, key, size, is_final, status);
    free(units);
    return count;
}

// Both callbacks count in bytes, not in UTF-16 units.
typedef int32_t(WINDOWS* Writer)(const void* bytes, int32_t count, void* context);
typedef int32_t(WINDOWS* Reader)(void* buffer, int32_t count, void* context);
// Without the Windows convention, because it points to ICU's own functions.
typedef int32_t (*CaseMapper)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// Reads until the reader returns zero, and the caller frees the result. Reads of 250, 250, 100 and
// 0 bytes give 600 bytes, or 300 units. A unit split between two reads comes together again, as
// the bytes are stored without gaps, and an odd last byte is left out of the length.
static UChar* read_all(Reader reader, void* context, int32_t* length) {
    const int32_t block_size = 250;
    char* bytes = NULL;
    int32_t size = 0;
    // The starting 1 only lets the loop begin. The reader's count replaces it before anything is
    // added to size.
    for (int32_t count = 1; count > 0; size += count) {
        bytes = realloc(bytes, size + block_size);
        count = reader(bytes + size, block_size, context);
    }
    *length = size / sizeof(UChar);
    return (UChar*)bytes;
}

// A letter's case may depend on its neighbours, so the text is mapped as a whole.
static int32_t map_case(CaseMapper map, Writer writer, void* writer_context, Reader reader, void* reader_context,
                        const char* locale, UErrorCode* status) {
    // One UTF-16 unit can become up to three when its case changes, as U+0390 does in upper case.
    // A text of 10 units thus gets room for 30 and a terminating zero.
    const int32_t most_growth = 3;
    int32_t length = 0;
    UChar* text = read_all(reader, reader_context, &length);
    UChar* mapped = allocate_units(most_growth * length);
    const int32_t mapped_length = map(mapped, most_growth * length + 1, text, length, locale, status);
    // The writer is called once, after the reader has been drained, and gets bytes without the
    // terminating zero: 5 units are 10 bytes. If the mapping failed, it is not called and the
    // result is 0. Otherwise the result is the writer's own.
    const int32_t written = U_SUCCESS(*status) ? writer(mapped, mapped_length * sizeof(UChar), writer_context) : 0;
    free(text);
    free(mapped);
    return written;
}

WINDOWS int32_t TWL_strToUpper(Writer writer, void* writer_context, Reader reader, void* reader_context,
                               const char* locale, UErrorCode* status) {
    return map_case(u_strToUpper, writer, writer_context, reader, reader_context, locale, status);
}

WINDOWS int32_t TWL_strToLower(Writer writer, void* writer_context, Reader reader, void* reader_context,
                               const char* locale, UErrorCode* status) {
    return map_case(u_strToLower, writer, writer_context, reader, reader_context, locale, status);
}

WINDOWS int32_t TWLGetICUDataset(void) {
    // The major version comes from the ICU headers this was built with, not from a query at run
    // time.
    return U_ICU_VERSION_MAJOR_NUM;
}
