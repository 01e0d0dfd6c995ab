#include "utils/etc/table_collation.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "utils/etc/key_writer.h"

namespace qv {
namespace {

// Smaller weights are shifted up by one in a key, clear of its terminator.
constexpr unsigned first_escaped_weight = 254;

// Calls `visit` with each byte of the stream, until that returns false.
template <class Visit>
void for_each_byte(ByteInStream& in, Visit visit) {
    std::array<uint8_t, 256> block;
    while (const size_t count = stream_read(block, in)) {
        for (const uint8_t byte : std::span{block}.first(count)) {
            if (!visit(byte)) return;
        }
    }
}

void put_weight(KeyWriter& key, unsigned weight) {
    if (weight < first_escaped_weight) return key.put(weight + 1);
    key.put(KeyWriter::escape);
    key.put(weight - first_escaped_weight);
}

int compare_raw(Bytes left, Bytes right) {
    const auto [in_left, in_right] = std::mismatch(left.begin(), left.end(), right.begin(), right.end());
    if (in_left != left.end() && in_right != right.end()) return *in_left - *in_right;
    return static_cast<int>(left.size()) - static_cast<int>(right.size());
}

}  // namespace

TableCollation::TableCollation(const CollationInfo& info, const CharsetInfo& charset, const TableBlock& block,
                               case_option letter_case)
    : Collation{info, charset, block.classes},
      upper_{block.upper},
      lower_{block.lower},
      weights_{letter_case == case_option::ignored ? block.weights_ignoring_case : block.weights},
      case_insensitive_weights_{table_collation_check_case()} {}

bool TableCollation::table_collation_check_case() const {
    for (size_t byte = 0; byte < byte_value_count; ++byte) {
        if (weights_[lower_[byte]] != weights_[byte] || weights_[upper_[byte]] != weights_[byte]) return false;
    }
    return true;
}

bool TableCollation::starts_in(uint8_t wanted_class, std::string_view text) const {
    return !text.empty() && (class_of(static_cast<uint8_t>(text.front())) & wanted_class) != 0;
}

int TableCollation::compare_n(std::string_view left, std::string_view right) const {
    MemoryInStream left_stream{bytes_of(left)};
    MemoryInStream right_stream{bytes_of(right)};
    return compare_streams(left_stream, right_stream);
}

int TableCollation::compare_streams(ByteInStream& left, ByteInStream& right) const {
    for (size_t trails = 0;;) {
        const auto left_byte = read_byte(left);
        const auto right_byte = read_byte(right);
        if (!left_byte) return right_byte ? -1 : 0;
        if (!right_byte) return 1;

        const int order = trails > 0 ? *left_byte - *right_byte : weights_[*left_byte] - weights_[*right_byte];
        if (order != 0) return order;
        trails = trails > 0 ? trails - 1 : trail_count(*left_byte);
    }
}

int TableCollation::compare_streams_n(ByteInStream& left, size_t /*left_length*/, ByteInStream& right,
                                      size_t /*right_length*/) const {
    return compare_streams(left, right);
}

CharComparison TableCollation::compare_char(std::string_view left, std::string_view right) const {
    Bytes left_char = bytes_of(first_char(left));
    Bytes right_char = bytes_of(first_char(right));
    CharComparison comparison{.order = 0, .left_length = left_char.size(), .right_length = right_char.size()};
    if (!left_char.empty() && !right_char.empty()) {
        comparison.order = weights_[left_char.front()] - weights_[right_char.front()];
        left_char = left_char.subspan(1);
        right_char = right_char.subspan(1);
    }
    if (comparison.order == 0) comparison.order = compare_raw(left_char, right_char);
    return comparison;
}

PrefixMatch TableCollation::match_prefix(std::string_view pattern, std::string_view text) const {
    size_t matched = 0;
    while (matched < pattern.size() && matched < text.size()) {
        const std::string_view wanted = first_char(pattern.substr(matched));
        // Where the pattern ends inside a character, the text must end there too.
        const std::string_view found = text.substr(matched, char_length(wanted.front()));
        if (weight(wanted.front()) != weight(found.front()) || wanted.substr(1) != found.substr(1)) {
            return {false, matched};
        }
        matched += wanted.size();
    }
    return {true, matched};
}

size_t TableCollation::map_char(std::span<char> out, std::string_view text, target_case to) const {
    if (text.empty() || out.empty()) return 0;
    if (char_length(text.front()) > 1) return copy_char(out, text);
    out.front() = static_cast<char>(case_map(to)[static_cast<uint8_t>(text.front())]);
    return 1;
}

size_t TableCollation::map_case_stream(ByteOutStream& out, ByteInStream& in, target_case to) const {
    const ByteMap& map = case_map(to);
    size_t written = 0;
    size_t trails = 0;
    for_each_byte(in, [&](uint8_t byte) {
        const bool stands_alone = trails == 0 && trail_count(byte) == 0;
        trails = trails > 0 ? trails - 1 : trail_count(byte);
        const uint8_t mapped = stands_alone ? map[byte] : byte;
        written += stream_write({&mapped, 1}, out);
        return true;
    });
    return written;
}

size_t TableCollation::sort_key(MutableBytes key, std::string_view text) const {
    MemoryInStream in{bytes_of(text)};
    return sort_key_stream(key, in);
}

size_t TableCollation::sort_key_stream(MutableBytes key, ByteInStream& in) const {
    KeyWriter writer{key};
    size_t trails = 0;
    for_each_byte(in, [&](uint8_t byte) {
        if (trails > 0) {
            writer.put(byte);
            --trails;
        } else {
            put_weight(writer, weights_[byte]);
            trails = trail_count(byte);
        }
        return !writer.full();
    });
    return writer.terminate();
}

size_t TableCollation::sort_key_stream_n(MutableBytes key, ByteInStream& in, size_t /*length*/) const {
    return sort_key_stream(key, in);
}

double TableCollation::float_key(std::string_view text, size_t digits) const {
    double value = 0.0;
    for (size_t position = 0; position < digits; ++position) {
        value = value * float_key_base + (position < text.size() ? weight(text[position]) : 0);
    }
    return value;
}

std::string TableCollation::string_for_float_key(double value, size_t digits) const {
    std::string text(digits, '\0');
    for (size_t position = digits; position-- > 0 && std::isfinite(value);) {
        const auto digit = static_cast<uint8_t>(static_cast<int>(std::fmod(value, float_key_base)));
        if (digit != 0) text[position] = byte_of_weight(digit);
        value = std::floor(value / float_key_base);
    }
    return text;
}

char TableCollation::byte_of_weight(uint8_t wanted) const {
    const auto found = std::find(weights_.begin() + 1, weights_.end(), wanted);
    return found != weights_.end() ? static_cast<char>(found - weights_.begin()) : '?';
}

uint32_t TableCollation::hash(std::string_view text) const {
    if (text.empty()) return 0;
    return static_cast<uint32_t>(text.size()) + 4U * weight(text.front()) + 2U * weight(text.back());
}

}  // namespace qv
