#include "utils/language_message_source.h"

#include "utils/etc/language.h"
#include "utils/etc/locale_cache.h"

namespace qv {

msg_load_result msg_source_load_language(LanguageMessageSource& source, const char* language_name,
                                         const CharsetInfo* client_charset) {
    if (source.loaded()) return msg_load_result::loaded;

    const LanguageInfo* named = language_name != nullptr ? language_by_name(language_name) : nullptr;
    const LanguageInfo& language = named != nullptr ? *named : source.locale().client_language();
    const msg_load_result result = msg_source_load_provider(source, source.chosen_, language);
    if (&language != &english_language()) {
        static_cast<void>(msg_source_load_provider(source, source.english_, english_language()));
    }
    if (!source.loaded()) return result;

    source.set_client_charset(client_charset != nullptr ? client_charset : &source.locale().client_charset());
    return msg_load_result::loaded;
}

void msg_source_unload_providers(LanguageMessageSource& source) {
    source.set_providers({});
    source.chosen_.close();
    source.english_.close();
}

msg_load_result msg_source_load_provider(MessageSource& source, MessageProvider& provider,
                                         const LanguageInfo& language) {
    const msg_load_result result = msg_provider_load(provider, language);
    if (result == msg_load_result::loaded) source.add_provider(provider);
    return result;
}

}  // namespace qv
