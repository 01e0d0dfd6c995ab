// Where message texts come from: the language resource libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "utils/message_arg.h"
#include "utils/os/library.h"

namespace qv {

struct CharsetInfo;
struct LanguageInfo;

enum class msg_load_result : uint8_t { version_mismatch = 1, loaded = 2, not_found = 3 };

// The texts of one language, by number. Once open, a provider may be read from any thread.
class MessageProvider {
public:
    MessageProvider() = default;
    MessageProvider(const MessageProvider&) = delete;
    MessageProvider& operator=(const MessageProvider&) = delete;
    virtual ~MessageProvider() = default;

    [[nodiscard]] virtual bool open(const char* path) = 0;
    virtual void close() = 0;
    [[nodiscard]] virtual qv::module_handle module_handle() const = 0;
    [[nodiscard]] virtual bool has_wide_text() const = 0;

    // The text in the provider's charset, or in UTF-16, cut to fit and terminated. Returns its length in bytes, which
    // is 0 when there is no such message.
    virtual size_t get_text(msg number, std::span<char> out) const = 0;
    virtual size_t get_text_wide(msg number, std::span<char> out) const = 0;

    // The name of the file that holds the language with that two-letter code.
    [[nodiscard]] virtual std::string file_name(std::string_view language_code) const = 0;

    // The charset of the narrow texts; null while nothing is open.
    [[nodiscard]] virtual const CharsetInfo* charset() const = 0;
    [[nodiscard]] bool loaded() const { return charset() != nullptr; }

    // The language that was loaded last.
    [[nodiscard]] const LanguageInfo* language() const { return language_; }

private:
    friend bool msg_provider_load_language(MessageProvider& provider, const LanguageInfo* language);

    const LanguageInfo* language_ = nullptr;
};

// Reads the string table of a resource library.
class DllMessageProvider final : public MessageProvider {
public:
    [[nodiscard]] bool open(const char* path) override;
    void close() override;
    [[nodiscard]] qv::module_handle module_handle() const override { return library_.get(); }
    [[nodiscard]] bool has_wide_text() const override { return true; }
    size_t get_text(msg number, std::span<char> out) const override;
    size_t get_text_wide(msg number, std::span<char> out) const override;
    [[nodiscard]] std::string file_name(std::string_view language_code) const override;
    [[nodiscard]] const CharsetInfo* charset() const override { return charset_; }

private:
    DynamicLibrary library_;
    const CharsetInfo* charset_ = nullptr;
};

// Such as "qvlgen10.dll" for "en".
[[nodiscard]] std::string msg_resource_dll_name(std::string_view language_code);

// The number that the provider's version text starts with; 0 when there is none.
[[nodiscard]] uint32_t msg_provider_version(const MessageProvider& provider);

[[nodiscard]] std::optional<std::string> msg_provider_find_file(const MessageProvider& provider,
                                                                std::string_view language_code);

// Finds and opens the language's file, whatever its version. False for a null or unknown language.
[[nodiscard]] bool msg_provider_load_language(MessageProvider& provider, const LanguageInfo* language);
[[nodiscard]] bool msg_provider_load_by_code(MessageProvider& provider, std::string_view language_code);

// The same, but a file of an earlier version is closed again.
[[nodiscard]] msg_load_result msg_provider_load(MessageProvider& provider, const LanguageInfo& language);

}  // namespace qv
