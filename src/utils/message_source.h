// Message texts by number, in the client's charset, with their arguments filled in (see message_format.h).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "utils/etc/converter_slot.h"
#include "utils/message_arg.h"
#include "utils/message_provider.h"
#include "utils/os/lock.h"

namespace qv {

// The room for a message's text, terminator included, before its arguments are filled in; also the usual room after.
constexpr size_t message_size = 256;
using MessageBuffer = std::array<char, message_size>;

// Asks its providers in order and converts what they give. Texts may be fetched from any thread, but not while the
// providers or the charset are being changed. The locale cache and the providers must outlive the source.
class MessageSource {
public:
    static constexpr size_t max_providers = 4;

    explicit MessageSource(LocaleCache& locale);
    MessageSource(const MessageSource&) = delete;
    MessageSource& operator=(const MessageSource&) = delete;

    // False when there is no room for another.
    bool add_provider(const MessageProvider& provider);

    // Replaces the providers, for example by those of another source; any beyond `max_providers` are left out.
    void set_providers(std::span<const MessageProvider* const> providers);
    [[nodiscard]] std::span<const MessageProvider* const> providers() const {
        return {providers_.data(), provider_count_};
    }

    // Texts are delivered in this charset from now on; with null they come as the providers hold them.
    void set_client_charset(const CharsetInfo* charset);
    [[nodiscard]] const CharsetInfo* client_charset() const { return client_charset_; }

    // The language of the first loaded provider, or null.
    [[nodiscard]] const LanguageInfo* language() const { return language_; }
    [[nodiscard]] LocaleCache& locale() const { return locale_; }

    // The text with its placeholders unfilled, cut to fit and terminated. Returns its length, 0 when there is none.
    size_t get_text(msg number, std::span<char> out) const;

private:
    void refresh_converter();
    size_t lookup(msg number, std::span<char> out) const;

    LocaleCache& locale_;
    std::array<const MessageProvider*, max_providers> providers_{};
    size_t provider_count_ = 0;
    const CharsetInfo* client_charset_ = nullptr;
    const LanguageInfo* language_ = nullptr;
    bool fetch_wide_ = false;

    // Held while the converter, which has state, is at work.
    mutable CriticalSection converter_lock_;
    mutable ConverterSlot converter_;
};

// These write the message into `out`, cut to fit and terminated, and return its length. A message that no provider
// holds is the empty text.
size_t msg_get_v(const MessageSource& source, msg number, std::span<char> out, MsgArgs arguments);

template <class... Args>
size_t msg_get(const MessageSource& source, msg number, std::span<char> out, const Args&... arguments) {
    return msg_get_v(source, number, out, std::array<MsgArg, sizeof...(Args)>{MsgArg{arguments}...});
}

// The arguments are a block of consecutive zero-terminated strings.
size_t msg_get_argv(const MessageSource& source, msg number, std::span<char> out, std::string_view block);

// The text that explains an `errno` value.
size_t msg_get_for_errno(const MessageSource& source, int error_number, std::span<char> out);
[[nodiscard]] msg msg_id_for_errno(int error_number);

// The message as a string, cut to what a MessageBuffer holds.
template <class... Args>
[[nodiscard]] std::string msg_text(const MessageSource& source, msg number, const Args&... arguments) {
    MessageBuffer text;
    return {text.data(), msg_get(source, number, text, arguments...)};
}

}  // namespace qv
