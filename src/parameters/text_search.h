#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace qv {

class LocaleCache;

// The offset of the first occurrence of `word`, in any case and never inside a character of the client's charset.
[[nodiscard]] std::optional<size_t> str_find_nocase(std::string_view text, std::string_view word, LocaleCache& locale);

}  // namespace qv
