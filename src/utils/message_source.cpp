#include "utils/message_source.h"

#include <algorithm>

#include "utils/etc/locale_cache.h"
#include "utils/message_format.h"

namespace qv {
namespace {

// The room for a text on its way to the converter.
constexpr size_t unconverted_text_size = 768;

}  // namespace

MessageSource::MessageSource(LocaleCache& locale) : locale_{locale}, converter_{locale} {}

bool MessageSource::add_provider(const MessageProvider& provider) {
    if (provider_count_ == max_providers) return false;
    providers_[provider_count_++] = &provider;
    refresh_converter();
    return true;
}

void MessageSource::set_providers(std::span<const MessageProvider* const> providers) {
    provider_count_ = std::min(providers.size(), max_providers);
    std::copy_n(providers.begin(), provider_count_, providers_.begin());
    refresh_converter();
}

void MessageSource::set_client_charset(const CharsetInfo* charset) {
    client_charset_ = charset;
    refresh_converter();
}

size_t MessageSource::get_text(msg number, std::span<char> out) const {
    if (out.empty()) return 0;
    out.front() = '\0';
    if (converter_.converter().is_identity()) return lookup(number, out);

    std::array<char, unconverted_text_size> text;
    const size_t length = lookup(number, text);
    const Locked guard{converter_lock_};
    const size_t produced = converter_.convert(out.first(out.size() - 1), {text.data(), length}).produced;
    out[produced] = '\0';
    return produced;
}

void MessageSource::refresh_converter() {
    const auto all = providers();
    const auto loaded = std::ranges::find_if(all, &MessageProvider::loaded);
    const MessageProvider* first = loaded != all.end() ? *loaded : nullptr;
    const CharsetInfo* text_charset = first != nullptr ? first->charset() : nullptr;
    language_ = first != nullptr ? first->language() : nullptr;

    // UTF-16 is tried first: the providers' narrow charset may lack characters that the client's has.
    const bool converts = first != nullptr && client_charset_ != nullptr && client_charset_ != text_charset;
    fetch_wide_ =
        converts && first->has_wide_text() && converter_select(converter_, client_charset_, &locale_.utf16_charset());
    if (!fetch_wide_) converter_select(converter_, client_charset_, text_charset);
}

size_t MessageSource::lookup(msg number, std::span<char> out) const {
    for (const MessageProvider* provider : providers()) {
        const size_t length = fetch_wide_ ? provider->get_text_wide(number, out) : provider->get_text(number, out);
        if (length != 0) return length;
    }
    return 0;
}

size_t msg_get_v(const MessageSource& source, msg number, std::span<char> out, MsgArgs arguments) {
    MessageBuffer text;
    source.get_text(number, text);
    return msg_format(out, text.data(), arguments);
}

size_t msg_get_argv(const MessageSource& source, msg number, std::span<char> out, std::string_view block) {
    MessageBuffer text;
    source.get_text(number, text);
    return msg_format_block(out, text.data(), block);
}

}  // namespace qv
