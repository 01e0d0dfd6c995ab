#include "utils/message_format.h"

#include <algorithm>
#include <cstdint>

#include "utils/number_text.h"
#include "utils/strings.h"

namespace qv {
namespace {

constexpr size_t max_arguments = 9;
constexpr std::string_view unusable_argument = "???";
constexpr std::string_view escaped_percent = "%%";

enum class notation : uint8_t { text, character, signed_32, unsigned_32, signed_64, unsigned_64, hex_16, hex_32 };

struct TypeToken {
    std::string_view spelling;
    notation written_as = notation::text;
};

constexpr auto type_tokens = std::to_array<TypeToken>({
    {"!s!", notation::text},
    {"!d!", notation::signed_32},
    {"!c!", notation::character},
    {"!u!", notation::unsigned_32},
    {"!ld!", notation::signed_32},
    {"!lu!", notation::unsigned_32},
    {"!lld!", notation::signed_64},
    {"!llu!", notation::unsigned_64},
    {"!4x!", notation::hex_16},
    {"!8x!", notation::hex_32},
    {"!at!", notation::text},
});

struct Placeholder {
    static constexpr size_t number_length = 2;  // the percent sign and the digit

    [[nodiscard]] bool used() const { return position != std::string_view::npos; }
    [[nodiscard]] size_t length() const { return number_length + token.spelling.size(); }

    size_t position = std::string_view::npos;
    TypeToken token;
    MsgArg argument;
};

// The first belongs to %1.
using Placeholders = std::array<Placeholder, max_arguments>;

// Drops what does not fit, always keeping room for the terminator.
class Output {
public:
    explicit Output(std::span<char> buffer) : buffer_{buffer} {}

    void put(char c) {
        if (length_ + 1 < buffer_.size()) buffer_[length_++] = c;
    }

    // Writes the first character of `text` and returns how many it stood for.
    size_t put_first(std::string_view text) {
        put(text.front());
        return text.starts_with(escaped_percent) ? escaped_percent.size() : 1;
    }

    void put(std::string_view text) {
        while (!text.empty()) text.remove_prefix(put_first(text));
    }

    size_t finish() {
        if (!buffer_.empty()) buffer_[length_] = '\0';
        return length_;
    }

private:
    std::span<char> buffer_;
    size_t length_ = 0;
};

TypeToken token_at(std::string_view text) {
    for (const TypeToken& token : type_tokens) {
        if (text.starts_with(token.spelling)) return token;
    }
    return {};
}

Placeholders find_placeholders(std::string_view text) {
    Placeholders placeholders;
    for (size_t position = 0; position + 1 < text.size(); ++position) {
        const char digit = text[position + 1];
        if (text[position] != '%' || digit < '1' || digit > '9') continue;
        Placeholder& placeholder = placeholders[static_cast<size_t>(digit - '1')];
        placeholder.position = position;
        placeholder.token = token_at(text.substr(position + Placeholder::number_length));
    }
    return placeholders;
}

template <class Unsigned>
void put_hexadecimal(Output& out, Unsigned value) {
    const NumberText digits = uint32_to_text(value, hexadecimal_radix);
    for (size_t width = digits.view().size(); width < 2 * sizeof value; ++width) out.put('0');
    out.put(digits.view());
}

void put_argument(Output& out, const MsgArg& argument, notation written_as) {
    const MsgArg::kind wanted = written_as == notation::text ? MsgArg::kind::text : MsgArg::kind::number;
    if (argument.type() != wanted) return out.put(unusable_argument);

    const uint64_t number = argument.number();
    switch (written_as) {
        case notation::text: return out.put(str_view(argument.text()));
        case notation::character: {
            const auto character = static_cast<char>(number);
            return out.put(str_view({&character, 1}));
        }
        case notation::signed_32: return out.put(int32_to_text(static_cast<int32_t>(number)).view());
        case notation::unsigned_32: return out.put(uint32_to_text(static_cast<uint32_t>(number)).view());
        case notation::signed_64: return out.put(int64_to_text(static_cast<int64_t>(number)).view());
        case notation::unsigned_64: return out.put(uint64_to_text(number).view());
        case notation::hex_16: return put_hexadecimal(out, static_cast<uint16_t>(number));
        case notation::hex_32: return put_hexadecimal(out, static_cast<uint32_t>(number));
    }
}

size_t fill(std::span<char> buffer, std::string_view text, const Placeholders& placeholders) {
    Output out{buffer};
    for (size_t position = 0; position < text.size();) {
        const auto* placeholder = std::ranges::find(placeholders, position, &Placeholder::position);
        if (placeholder == placeholders.end()) {
            position += out.put_first(text.substr(position));
        } else {
            put_argument(out, placeholder->argument, placeholder->token.written_as);
            position += placeholder->length();
        }
    }
    return out.finish();
}

// `next_string` yields the strings in order, and a missing argument once there are no more.
template <class NextString>
size_t fill_with_strings(std::span<char> out, std::string_view text, NextString next_string) {
    Placeholders placeholders = find_placeholders(text);
    for (Placeholder& placeholder : placeholders) {
        placeholder.argument = next_string();
        placeholder.token.written_as = notation::text;
        if (placeholder.used() && placeholder.argument.type() == MsgArg::kind::missing) break;
    }
    return fill(out, text, placeholders);
}

}  // namespace

size_t msg_format(std::span<char> out, std::string_view text, MsgArgs arguments) {
    Placeholders placeholders = find_placeholders(text);
    for (size_t i = 0; i < std::min(arguments.size(), max_arguments); ++i) placeholders[i].argument = arguments[i];
    return fill(out, text, placeholders);
}

size_t msg_format_argv(std::span<char> out, std::string_view text, std::span<const char* const> strings) {
    size_t next = 0;
    return fill_with_strings(out, text, [&] { return next < strings.size() ? MsgArg{strings[next++]} : MsgArg{}; });
}

size_t msg_format_block(std::span<char> out, std::string_view text, std::string_view block) {
    return fill_with_strings(out, text, [&] {
        if (block.empty()) return MsgArg{};
        const std::string_view string = str_view(block);
        block.remove_prefix(std::min(string.size() + 1, block.size()));
        return MsgArg{string};
    });
}

}  // namespace qv
