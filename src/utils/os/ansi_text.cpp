#include "utils/os/ansi_text.h"

#include <algorithm>

#include "utils/etc/ctype_table.h"

namespace qv {
namespace {

// Settings are compared before the library has started, too.
const CtypeTable& ctype() {
    os_ctype_table.load();
    return os_ctype_table;
}

// Yields the bytes of a text with its single-byte letters in lower case.
class LowerCaseReader {
public:
    explicit LowerCaseReader(std::string_view text) : rest_{text} {}

    [[nodiscard]] bool at_end() const { return rest_.empty(); }

    unsigned char next() {
        const char byte = rest_.front();
        rest_.remove_prefix(1);
        const bool is_trail = after_lead_;
        after_lead_ = !is_trail && table_.char_length(byte) > 1;
        const char lower = is_trail || after_lead_ ? '\0' : table_.lower(byte);
        return static_cast<unsigned char>(lower != '\0' ? lower : byte);
    }

private:
    const CtypeTable& table_ = ctype();
    std::string_view rest_;
    bool after_lead_ = false;
};

}  // namespace

size_t ansi_char_length(std::string_view text) {
    return text.empty() ? 0 : std::min(ctype().char_length(text.front()), text.size());
}

int compare_ignoring_case(std::string_view left, std::string_view right) {
    LowerCaseReader left_bytes{left};
    LowerCaseReader right_bytes{right};
    while (!left_bytes.at_end() && !right_bytes.at_end()) {
        if (const int order = left_bytes.next() - right_bytes.next(); order != 0) return order;
    }
    return int{right_bytes.at_end()} - int{left_bytes.at_end()};
}

bool equal_ignoring_case(std::string_view left, std::string_view right) {
    return left.size() == right.size() && compare_ignoring_case(left, right) == 0;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

std::string ansi_lower(std::string_view text) {
    std::string lower{text};
    ansi_make_lower(lower);
    return lower;
}

void ansi_make_lower(std::span<char> text) {
    LowerCaseReader bytes{{text.data(), text.size()}};
    for (char& byte : text) byte = static_cast<char>(bytes.next());
}

}  // namespace qv
