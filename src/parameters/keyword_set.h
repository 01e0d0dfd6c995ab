// Keyword tables and the sets of values that are parsed against them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Gives the text to store for a value, or nothing to refuse it. The result is the argument itself or a constant.
using value_normaliser = std::optional<std::string_view> (*)(std::string_view value);

// Where an unquoted value may hold a ";" without ending.
enum class value_syntax : uint8_t {
    plain,       // nowhere
    nested,      // inside balanced parentheses or braces
    start_line,  // inside the brackets of the word that follows a server's -x, -xs or -ec switch
};

struct a_keyword_row {
    std::string_view long_name;
    std::string_view short_name = {};  // empty when there is none
    std::string_view alias = {};       // empty when there is none
    value_normaliser normaliser = nullptr;
    value_syntax syntax = value_syntax::plain;
    size_t max_length = std::string_view::npos;  // longer values are cut

    // For values that are or may hold a secret: gives the form that is fit for a log.
    std::string (*mask)(std::string_view value) = nullptr;
};

// A keyword's number is the index of its row.
using keyword_table = std::span<const a_keyword_row>;

// The number of the first keyword that has this name, in any case.
[[nodiscard]] std::optional<size_t> keyword_lookup(std::string_view name, keyword_table table);

// "YES" or "NO" for a boolean word.
[[nodiscard]] std::optional<std::string_view> bool_value_normalise(std::string_view value);

// Accepts a number, with or without one of the suffixes k, m and g, as it is written.
[[nodiscard]] std::optional<std::string_view> num_value_normalise(std::string_view value);

// One value, or none, for each keyword of a table. A `Keyword` is a keyword's number or an enumerator for it.
class a_keyword_set {
public:
    a_keyword_set() = default;
    explicit a_keyword_set(size_t count) : values_(count) {}

    [[nodiscard]] size_t count() const { return values_.size(); }

    // The text is followed by a zero byte and lasts until the keyword is set again.
    template <class Keyword>
    [[nodiscard]] std::optional<std::string_view> get(Keyword keyword) const {
        return values_[static_cast<size_t>(keyword)];
    }

    // The value may be a part of the one that it replaces.
    template <class Keyword>
    void set(Keyword keyword, std::optional<std::string_view> value) {
        values_[static_cast<size_t>(keyword)] = std::optional<std::string>{value};
    }

    // What a failed parse took offence at: a keyword, a value, the rest of the text or a data source's name.
    [[nodiscard]] const std::string& error_text() const { return error_text_; }
    void set_error_text(std::string_view text) { error_text_ = text.substr(0, max_error_text); }

    // Whether the values were given as "user,password,file,connection", without keywords.
    [[nodiscard]] bool positional() const { return positional_; }
    void mark_positional() { positional_ = true; }

private:
    static constexpr size_t max_error_text = 255;

    std::vector<std::optional<std::string>> values_;
    std::string error_text_;
    bool positional_ = false;
};

}  // namespace qv
