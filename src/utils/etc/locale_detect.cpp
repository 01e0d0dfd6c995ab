#include "utils/etc/locale_detect.h"

#include <array>
#include <optional>
#include <string>

#include "utils/os/code_page.h"
#include "utils/os/environment.h"
#include "utils/os/registry.h"

namespace qv {
namespace {

constexpr int32_t big5_code_page = 950;
constexpr uint32_t primary_language_mask = 0x3FF;
constexpr size_t registry_language_size = 50;

const CharsetInfo& fallback_charset() {
    return *charset_by_name("windows-1252");
}

std::optional<std::string> environment_setting(locale_source source, const char* variable) {
    return source == locale_source::environment ? env_get(variable) : std::nullopt;
}

// The Hong Kong supplement has no code page of its own: it changes what code page 950 maps.
bool has_hong_kong_supplement() {
    constexpr std::array<uint8_t, 2> probe{0xFE, 0xFE};
    constexpr char16_t probe_with_supplement = u'\u79D4';
    std::array<char16_t, 4> units{};
    return code_page_to_utf16(big5_code_page, units, probe) != 0 && units[0] == probe_with_supplement;
}

const CharsetInfo* system_charset() {
    const int32_t code_page = ansi_code_page();
    if (code_page != big5_code_page) return charset_by_codepage(code_page);
    return charset_by_name(has_hong_kong_supplement() ? "Big5-HKSCS" : "Big5");
}

const LanguageInfo* system_language() {
    if (const auto name = product_registry_get_string(product_version_key, "Language", registry_language_size)) {
        return language_by_name(*name);
    }
    const uint32_t langid = system_language_id();
    const LanguageInfo* exact = language_by_langid(langid);
    return exact != nullptr ? exact : language_by_langid(langid & primary_language_mask);
}

}  // namespace

const CharsetInfo& charset_detect(locale_source source) {
    const auto name = environment_setting(source, "TWCHARSET");
    const CharsetInfo* charset = name ? charset_by_name(*name) : system_charset();
    return charset != nullptr ? *charset : fallback_charset();
}

const LanguageInfo& language_detect(locale_source source) {
    const auto name = environment_setting(source, "TWLANG");
    const LanguageInfo* language = name ? language_by_name(*name) : system_language();
    return language != nullptr ? *language : english_language();
}

const CollationInfo* default_collation_for(const CharsetInfo* charset, const LanguageInfo* language) {
    if (charset == nullptr) charset = &charset_detect(locale_source::environment);
    if (language == nullptr) language = &language_detect(locale_source::environment);
    const CollationInfo* collation = collation_for_charset(charset, language);
    return collation != nullptr ? collation : collation_for_charset(charset, &english_language());
}

const CollationInfo& locale_default_collation() {
    const CollationInfo* collation = default_collation_for(nullptr, nullptr);
    return collation != nullptr ? *collation : *collation_for_charset(&fallback_charset(), &english_language());
}

}  // namespace qv
