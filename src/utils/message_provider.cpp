#include "utils/message_provider.h"

#include <cstdlib>

#include "utils/etc/language.h"
#include "utils/etc/locale_detect.h"
#include "utils/flags.h"
#include "utils/message_ids.h"
#include "utils/message_source.h"
#include "utils/number_text.h"
#include "utils/os/string_table.h"
#include "utils/product_files.h"

namespace qv {
namespace {

// A library without any version is accepted as well.
constexpr uint32_t first_accepted_version = 100;

}  // namespace

bool DllMessageProvider::open(const char* path) {
    library_ = dll_load_quiet(path);
    charset_ = library_ ? &charset_detect(locale_source::system) : nullptr;
    return loaded();
}

void DllMessageProvider::close() {
    library_.reset();
    charset_ = nullptr;
}

size_t DllMessageProvider::get_text(msg number, std::span<char> out) const {
    return string_table_get(library_, to_underlying(number), out);
}

size_t DllMessageProvider::get_text_wide(msg number, std::span<char> out) const {
    return string_table_get_wide(library_, to_underlying(number), out);
}

std::string DllMessageProvider::file_name(std::string_view language_code) const {
    return msg_resource_dll_name(language_code);
}

std::string msg_resource_dll_name(std::string_view language_code) {
    return std::string{"qvlg"}.append(language_code).append("10.dll");
}

uint32_t msg_provider_version(const MessageProvider& provider) {
    MessageBuffer text{};
    provider.get_text(msg::library_version, text);
    return static_cast<uint32_t>(std::strtoul(text.data(), nullptr, decimal_radix));
}

std::optional<std::string> msg_provider_find_file(const MessageProvider& provider, std::string_view language_code) {
    return product_file_find(provider.file_name(language_code));
}

bool msg_provider_load_language(MessageProvider& provider, const LanguageInfo* language) {
    if (language == nullptr) return false;
    const std::optional<std::string> path = msg_provider_find_file(provider, language->code);
    if (!path || !provider.open(path->c_str())) return false;
    provider.language_ = language;
    return true;
}

bool msg_provider_load_by_code(MessageProvider& provider, std::string_view language_code) {
    return msg_provider_load_language(provider, language_by_name(language_code));
}

msg_load_result msg_provider_load(MessageProvider& provider, const LanguageInfo& language) {
    if (!msg_provider_load_by_code(provider, language.code)) return msg_load_result::not_found;

    const uint32_t version = msg_provider_version(provider);
    if (version == 0 || version >= first_accepted_version) return msg_load_result::loaded;
    provider.close();
    return msg_load_result::version_mismatch;
}

}  // namespace qv
