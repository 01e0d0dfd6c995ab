#include "utils/etc/icu_entry_table.h"

#include <type_traits>

#include "utils/product_files.h"

namespace qv {
namespace {

constexpr int32_t sorts_before = -1;

DynamicLibrary icu_load() {
    const auto path = product_file_find("qvicu10.dll");
    return path ? dll_load_quiet(path->c_str()) : DynamicLibrary{};
}

template <class Argument>
void report_missing([[maybe_unused]] Argument argument) {
    if constexpr (std::is_same_v<Argument, icu::status*>) *argument = icu::status::missing_resource;
}

template <class Result, class... Arguments>
Result fail(Arguments... arguments) {
    (report_missing(arguments), ...);
    return Result();
}

template <class... Arguments>
int32_t fail_to_compare(Arguments... arguments) {
    fail<void>(arguments...);
    return sorts_before;
}

template <class Result, class... Arguments>
void icu_bind_entry(const DynamicLibrary& library, Result (*&entry)(Arguments...), const char* name,
                    std::type_identity_t<Result (*)(Arguments...)> fallback = fail<Result, Arguments...>) {
    if (!library || !library.bind(entry, name)) entry = fallback;
}

}  // namespace

IcuEntryTable::IcuEntryTable() : library_{icu_load()} {
    icu_bind_entry(library_, ucnv_open, "ucnv_open_3_4");
    icu_bind_entry(library_, ucnv_resetToUnicode, "ucnv_resetToUnicode_3_4");
    icu_bind_entry(library_, ucnv_resetFromUnicode, "ucnv_resetFromUnicode_3_4");
    icu_bind_entry(library_, ucnv_close, "ucnv_close_3_4");
    icu_bind_entry(library_, ucnv_toUnicode, "ucnv_toUnicode_3_4");
    icu_bind_entry(library_, ucnv_fromUnicode, "ucnv_fromUnicode_3_4");
    icu_bind_entry(library_, ucnv_setFallback, "ucnv_setFallback_3_4");
    icu_bind_entry(library_, ucnv_setFromUCallBack, "ucnv_setFromUCallBack_3_4");
    icu_bind_entry(library_, ucnv_setToUCallBack, "ucnv_setToUCallBack_3_4");
    icu_bind_entry(library_, ucol_open, "ucol_open_3_4");
    icu_bind_entry(library_, ucol_close, "ucol_close_3_4");
    icu_bind_entry(library_, ucol_setAttribute, "ucol_setAttribute_3_4");
    icu_bind_entry(library_, ucol_setStrength, "ucol_setStrength_3_4");
    icu_bind_entry(library_, ucol_strcoll, "ucol_strcoll_3_4", fail_to_compare);
    icu_bind_entry(library_, ucol_strcollIter, "ucol_strcollIter_3_4", fail_to_compare);
    icu_bind_entry(library_, uiter_setUTF8, "uiter_setUTF8_3_4");
    icu_bind_entry(library_, u_isUAlphabetic, "u_isUAlphabetic_3_4");
    icu_bind_entry(library_, u_getIntPropertyValue, "u_getIntPropertyValue_3_4");
    icu_bind_entry(library_, u_isWhitespace, "u_isWhitespace_3_4");
    icu_bind_entry(library_, u_strToLower, "u_strToLower_3_4");
    icu_bind_entry(library_, u_strToUpper, "u_strToUpper_3_4");
    icu_bind_entry(library_, uloc_canonicalize, "uloc_canonicalize_3_4");
    icu_bind_entry(library_, ucol_getSortKeyPrefix, "ucol_getSortKeyPrefix");
    icu_bind_entry(library_, ucol_getSortKeyPrefixSBCS, "ucol_getSortKeyPrefixSBCS");
    icu_bind_entry(library_, ucol_getSortKeyPrefixUTF8, "ucol_getSortKeyPrefixUTF8");
    icu_bind_entry(library_, ucol_strcoll_sbcs, "ucol_strcoll_sbcs", fail_to_compare);
    icu_bind_entry(library_, TWL_strToUpper, "TWL_strToUpper");
    icu_bind_entry(library_, TWL_strToLower, "TWL_strToLower");
    icu_bind_entry(library_, TWLGetICUDataset, "TWLGetICUDataset");
}

}  // namespace qv
