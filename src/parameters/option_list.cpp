#include "parameters/option_list.h"

#include <algorithm>

#include "utils/strings.h"

namespace qv {

std::optional<option_item_view> option_list_next(std::string_view& text) {
    text = trim_leading_blanks(text);
    if (text.empty()) return std::nullopt;

    size_t end = std::min(text.find_first_of(",{("), text.size());
    option_item_view item{.name = trim_trailing_blanks(text.substr(0, end)), .options = std::nullopt};
    if (end < text.size() && is_opening_bracket(text[end])) {
        const size_t closing = text.find(closing_bracket(text[end]), end);
        if (closing == std::string_view::npos) return std::nullopt;
        item.options = text.substr(end + 1, closing - end - 1);
        end = std::min(text.find(',', closing), text.size());
    }
    text.remove_prefix(std::min(end + 1, text.size()));
    return item;
}

std::optional<option_list> option_list_parse(std::string_view text) {
    option_list list;
    while (const std::optional<option_item_view> item = option_list_next(text)) {
        list.push_back({.name = std::string{item->name}, .options = std::optional<std::string>{item->options}});
    }
    if (!text.empty()) return std::nullopt;
    return list;
}

std::string option_list_build(const option_list& list) {
    std::string text;
    for (const option_item& item : list) {
        if (&item != &list.front()) text += ',';
        text += item.name;
        if (!item.options) continue;
        const char opening = item.options->find('}') == std::string::npos ? '{' : '(';
        text += opening;
        text += *item.options;
        text += closing_bracket(opening);
    }
    return text;
}

}  // namespace qv
