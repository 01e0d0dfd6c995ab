// The arguments of numbered messages. Each carries its type, so a text from a language library can never make the
// formatter read an argument as something it is not.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace qv {

// Its enumerators are generated from the catalogue into "utils/message_ids.h".
enum class msg : uint32_t;

// Refers to its text, so it lives no longer than the call that it is made for.
class MsgArg {
public:
    enum class kind : uint8_t { missing, text, number };

    constexpr MsgArg() = default;
    constexpr MsgArg(std::string_view text) : kind_{kind::text}, text_{text} {}
    constexpr MsgArg(const char* text) : MsgArg{text != nullptr ? MsgArg{std::string_view{text}} : MsgArg{}} {}
    MsgArg(const std::string& text) : MsgArg{std::string_view{text}} {}

    // Integers, characters and enumerators.
    template <class T>
    requires std::integral<T> || std::is_enum_v<T>
    constexpr MsgArg(T number) : kind_{kind::number}, number_{static_cast<uint64_t>(number)} {}

    [[nodiscard]] constexpr kind type() const { return kind_; }
    [[nodiscard]] constexpr std::string_view text() const { return text_; }

    // A signed number is sign-extended.
    [[nodiscard]] constexpr uint64_t number() const { return number_; }

private:
    kind kind_ = kind::missing;
    std::string_view text_;
    uint64_t number_ = 0;
};

// The first is %1.
using MsgArgs = std::span<const MsgArg>;

}  // namespace qv
