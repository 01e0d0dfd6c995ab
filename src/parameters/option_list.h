// The values of CommLinks and Encryption: "name", "name{options}" or "name(options)", with commas between them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct option_item {
    std::string name;
    std::optional<std::string> options;  // the text between the brackets, when there are any

    bool operator==(const option_item&) const = default;
};

using option_list = std::vector<option_item>;

[[nodiscard]] constexpr bool is_opening_bracket(char character) {
    return character == '(' || character == '{';
}

[[nodiscard]] constexpr char closing_bracket(char opening) {
    return opening == '(' ? ')' : '}';
}

// An item as it stands in the text.
struct option_item_view {
    std::string_view name;
    std::optional<std::string_view> options;
};

// Takes the next item off the front of `text`, without allocating. Nothing at the end, which leaves `text` empty, and
// at a bracket that is not closed. Brackets do not nest, and text between an item's closing bracket and the next comma
// is dropped.
[[nodiscard]] std::optional<option_item_view> option_list_next(std::string_view& text);

// Nothing when a bracket is not closed.
[[nodiscard]] std::optional<option_list> option_list_parse(std::string_view text);

// A text that parses back to the same list.
[[nodiscard]] std::string option_list_build(const option_list& list);

}  // namespace qv
