// The contents of a profile file: ini-style text, plain or scrambled.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/profile_store.h"

namespace qv {

// The profile text in a file's bytes: the bytes themselves, or the payload of a scrambled file. Nothing when a
// scrambled file has the wrong marker or length.
[[nodiscard]] std::optional<std::string> profile_text_decode(std::string contents);

// The sections of the text, which ends at its first zero byte. Lines that are neither a header nor an entry, and
// entries before the first header, are ignored.
[[nodiscard]] std::vector<ProfileSection> profile_text_parse(std::string_view text);

// Whether the section can be written. The format has no escapes, so a line break would forge lines of its own.
[[nodiscard]] bool profile_text_can_hold(const ProfileSection& section);

[[nodiscard]] std::string profile_text_build(std::span<const ProfileSection> sections);

}  // namespace qv
