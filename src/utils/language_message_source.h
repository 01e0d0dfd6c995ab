// The process's own message source, which owns the resource libraries of the chosen language and of English.
#pragma once

#include <cstddef>
#include <span>

#include "utils/message_provider.h"
#include "utils/message_source.h"

namespace qv {

class LanguageMessageSource : public MessageSource {
public:
    using MessageSource::MessageSource;

    [[nodiscard]] bool loaded() const { return !providers().empty(); }

private:
    friend msg_load_result msg_source_load_language(LanguageMessageSource& source, const char* language_name,
                                                    const CharsetInfo* client_charset);
    friend void msg_source_unload_providers(LanguageMessageSource& source);

    DllMessageProvider chosen_;
    DllMessageProvider english_;
};

// Loads a language and, behind it, English; it is enough that one of them loads. A null or unknown name and a null
// charset stand for the locale cache's. A source that is already loaded stays as it is.
[[nodiscard]] msg_load_result msg_source_load_language(LanguageMessageSource& source,
                                                       const char* language_name = nullptr,
                                                       const CharsetInfo* client_charset = nullptr);

// Closes both libraries. No source that shares them may be used afterwards.
void msg_source_unload_providers(LanguageMessageSource& source);

// Loads the language into the provider and, when that works, appends the provider to the source.
[[nodiscard]] msg_load_result msg_source_load_provider(MessageSource& source, MessageProvider& provider,
                                                       const LanguageInfo& language);

// Says why the resources did not load, from built-in texts: in the named language, or else the client's, in that
// language's ANSI code page, followed by English. The output is cut to fit and terminated; returns its length.
size_t msg_resource_load_error_text(msg_load_result result, std::span<char> out, const char* language_name = nullptr);

}  // namespace qv
