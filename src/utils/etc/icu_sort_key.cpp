// The keys of IcuCollation: ICU's key of the window and, for a long value, its escaped bytes.

#include <algorithm>
#include <array>
#include <cstdint>

#include "utils/etc/icu_collation.h"
#include "utils/fatal.h"

namespace qv {
namespace {

// The assertion's report names this line, whatever becomes of the file.
constexpr int key_failure_line = 792;

constexpr uint8_t level_separator = 0x01;

// Smaller bytes are shifted up clear of the terminator and the separator.
constexpr unsigned first_escaped_byte = 253;
constexpr unsigned raw_byte_shift = 2;

// Enough of a value to tell whether it is long.
using ValueBlock = std::array<uint8_t, IcuCollation::window_size + 1>;

void sort_key_escape_bytes(KeyWriter& key, Bytes bytes) {
    for (const uint8_t byte : bytes) {
        if (key.full()) return;
        if (byte >= first_escaped_byte) key.put(KeyWriter::escape);
        key.put(byte >= first_escaped_byte ? byte : byte + raw_byte_shift);
    }
}

void escape_rest(KeyWriter& key, ByteInStream& in) {
    ValueBlock block;
    while (!key.full()) {
        const size_t count = stream_read(block, in);
        if (count == 0) return;
        sort_key_escape_bytes(key, std::span{block}.first(count));
    }
}

}  // namespace

bool IcuCollation::collation_sort_key_prefix(KeyWriter& key, std::string_view text, bool is_final) const {
    const auto length = static_cast<int32_t>(text.size());
    uint8_t* const out = key.room().data();
    const auto size = static_cast<int32_t>(std::min<size_t>(key.room().size(), INT32_MAX));
    icu::status status = icu::status::ok;
    const int32_t count =
        byte_table_ != nullptr
            ? icu_.ucol_getSortKeyPrefixSBCS(collator_.get(), text.data(), length, out, size, byte_table_->data(),
                                             is_final, &status)
            : icu_.ucol_getSortKeyPrefixUTF8(collator_.get(), text.data(), length, out, size, is_final, &status);
    if (status == icu::status::needs_more_input && !is_final) return false;
    if (icu::failed(status)) assertion_failed("GetSortKeyPrefix failed", "icu_collation", key_failure_line);
    key.grow(static_cast<size_t>(std::max(count, 0)));
    return true;
}

size_t IcuCollation::sort_key(MutableBytes key, std::string_view text) const {
    KeyWriter writer{key};
    const Window window = window_of(text);
    collation_sort_key_prefix(writer, window.text, true);
    if (window.is_long) {
        writer.put(level_separator);
        sort_key_escape_bytes(writer, bytes_of(byte_table_ != nullptr ? text : window.text));
    }
    return writer.terminate();
}

size_t IcuCollation::sort_key_stream(MutableBytes key, ByteInStream& in) const {
    ValueBlock block;
    const Bytes start = std::span{block}.first(stream_read(block, in));
    KeyWriter writer{key};
    const Window window = window_of(text_of(start));
    collation_sort_key_prefix(writer, window.text, true);
    if (window.is_long) {
        writer.put(level_separator);
        sort_key_escape_bytes(writer, start);
        escape_rest(writer, in);
    }
    return writer.terminate();
}

size_t IcuCollation::sort_key_stream_n(MutableBytes key, ByteInStream& in, size_t length) const {
    if (in.buffered() == nullptr) return sort_key_stream(key, in);
    const size_t wanted = std::min(length, window_size);
    const std::string_view start = text_of(in.buffered()->filled_window()).substr(0, wanted);
    KeyWriter writer{key};
    if (!collation_sort_key_prefix(writer, start, start.size() == wanted)) return sort_key_stream(key, in);
    if (length > window_size) {
        in.skip(start.size());
        escape_rest(writer, in);
    }
    return writer.terminate();
}

Bytes IcuCollation::first_key_level(Bytes key) const {
    return {key.begin(), std::find(key.begin(), key.end(), level_separator)};
}

double IcuCollation::float_key(std::string_view text, size_t digits) const {
    if (text.empty()) return 0.0;
    std::array<uint8_t, sizeof(double)> key{};
    const size_t length = sort_key(key, text);
    double value = 0.0;
    for (size_t position = 0; position < digits; ++position) {
        value = value * float_key_base + (position < length ? key[position] : 0);
    }
    return value;
}

uint32_t IcuCollation::hash(std::string_view text) const {
    constexpr size_t most_rounds = 8;
    constexpr uint32_t multiplier = 31;
    std::array<uint8_t, 128> key{};
    const size_t length = sort_key(key, text);
    const size_t rounds = std::min((length + 1) / 2, most_rounds);
    auto value = static_cast<uint32_t>(length);
    for (size_t round = 0; round < rounds; ++round) {
        value = (value * multiplier) ^ key[round];
        value = (value * multiplier) ^ key[rounds - round];
    }
    return value;
}

}  // namespace qv
