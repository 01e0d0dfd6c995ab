#include "utils/profile_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "utils/bytes.h"
#include "utils/deployment.h"
#include "utils/strings.h"

namespace qv {
namespace {

constexpr std::string_view line_end = "\r\n";

// The marker and the payload's length.
constexpr size_t scrambled_header_size = sizeof(uint32_t) + sizeof(uint16_t);
constexpr size_t max_scrambled_size = std::numeric_limits<uint16_t>::max();

bool is_scrambled(std::string_view contents) {
    return contents.size() > scrambled_header_size && contents.front() == '\0';
}

void descramble(std::string& contents) {
    std::array<uint8_t, std::numeric_limits<uint8_t>::max() + 1> table{};
    for (size_t k = 0; k < table.size(); ++k) {
        table[k] = static_cast<uint8_t>(deployment::profile_table_start + k * deployment::profile_table_step);
    }
    uint8_t i = deployment::profile_initial_i;
    uint8_t j = deployment::profile_initial_j;

    contents.front() = static_cast<char>(deployment::profile_first_byte);
    for (char& byte : contents) {
        j += table[++i];
        std::swap(table[i], table[j]);
        const uint8_t plain = static_cast<uint8_t>(byte) ^ table[static_cast<uint8_t>(table[i] + table[j])];
        byte = static_cast<char>(plain);
        j += plain;
    }
}

void parse_line(std::string_view line, std::vector<ProfileSection>& sections) {
    if (line.starts_with('[') && line.ends_with(']')) {
        sections.push_back({.name = std::string{line.substr(1, line.size() - 2)}});
        return;
    }
    const size_t equals = line.find('=');
    if (sections.empty() || equals == std::string_view::npos || equals == 0) return;
    sections.back().entries.push_back(
        {std::string{trim_blanks(line.substr(0, equals))}, std::string{trim_blanks(line.substr(equals + 1))}});
}

bool fits_on_a_line(std::string_view text) {
    return text.find_first_of(line_end) == std::string_view::npos;
}

}  // namespace

std::optional<std::string> profile_text_decode(std::string contents) {
    if (!is_scrambled(contents)) return contents;
    if (contents.size() > max_scrambled_size) return std::nullopt;

    descramble(contents);
    ByteReader in{bytes_of(contents)};
    const uint32_t marker = in.le_u32();
    const uint16_t length = in.le_u16();
    if (marker != deployment::profile_marker || length != in.remaining()) return std::nullopt;
    return std::string{text_of(in.rest())};
}

std::vector<ProfileSection> profile_text_parse(std::string_view text) {
    std::vector<ProfileSection> sections;
    for (std::string_view rest = str_view(text); !rest.empty();) {
        const std::string_view line = rest.substr(0, rest.find_first_of(line_end));
        parse_line(trim_blanks(line), sections);
        rest.remove_prefix(std::min(line.size() + 1, rest.size()));
    }
    return sections;
}

bool profile_text_can_hold(const ProfileSection& section) {
    return fits_on_a_line(section.name) && std::ranges::all_of(section.entries, [](const ProfileEntry& entry) {
               return fits_on_a_line(entry.key) && fits_on_a_line(entry.value.value_or(""));
           });
}

std::string profile_text_build(std::span<const ProfileSection> sections) {
    std::string text;
    for (const ProfileSection& section : sections) {
        text.append("[").append(section.name).append("]").append(line_end);
        for (const ProfileEntry& entry : section.entries) {
            text.append(entry.key).append("=").append(entry.value.value_or("")).append(line_end);
        }
        text.append(line_end);
    }
    return text;
}

}  // namespace qv
