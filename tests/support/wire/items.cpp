/*
 * Encodes items into a byte string and decodes them again. A short item is a length byte, a tag
 * and data, where the length counts the tag too. A long value is a marker and a tag, then a header
 * with the total size, chunks and a closing item; the decoder joins these into one item.
 * item_size() is the common step by which decoding, and the cutting of packets, moves from item to
 * item.
 */
#include "support/wire/items.h"

namespace qv::test {
namespace {

// With its tag such an item has length 251, which stays below long_marker.
constexpr size_t most_inline_bytes = 250;
constexpr uint8_t long_marker = 252;
constexpr size_t direct_header_size = 4;

std::string_view view(const ByteString& bytes, size_t offset, size_t size) {
    const std::string_view all{reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    // An offset past the end is clamped, since substr() would throw; the size is cut to what is
    // there.
    return all.substr(std::min(offset, all.size()), size);
}

}  // namespace

Items& Items::append(const Items& more) {
    bytes_.insert(bytes_.end(), more.bytes_.begin(), more.bytes_.end());
    return *this;
}

Items& Items::begin_long(uint8_t item_tag, size_t total) {
    bytes_.push_back(long_marker);
    bytes_.push_back(item_tag);
    return number(tag::long_header, static_cast<uint32_t>(total));
}

Items& Items::item(uint8_t item_tag, std::string_view data) {
    if (data.size() > most_inline_bytes) {
        begin_long(item_tag, data.size());
        // 600 bytes become chunks of 250, 250 and 100, each small enough to take the short path
        // below.
        for (size_t at = 0; at < data.size(); at += most_inline_bytes) {
            item(tag::inline_chunk, data.substr(at, most_inline_bytes));
        }
        return item(tag::long_end);
    }
    bytes_.push_back(static_cast<uint8_t>(data.size() + 1));
    bytes_.push_back(item_tag);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

Items& Items::direct(uint8_t item_tag, std::string_view data, size_t chunk_size) {
    begin_long(item_tag, data.size());
    for (size_t at = 0; at < data.size(); at += chunk_size) {
        const std::string_view chunk = data.substr(at, chunk_size);
        // The length byte covers only the tag and this two-byte size; the raw bytes follow outside
        // it. Hence chunk_size must lie between 1 and 65535.
        number(tag::direct_chunk, static_cast<uint16_t>(chunk.size()));
        bytes_.insert(bytes_.end(), chunk.begin(), chunk.end());
    }
    return item(tag::long_end);
}

Items& Items::status_item(const Status& status) {
    const std::string& state = status.sqlstate;
    // The state is written three times after the four-byte code, so a state of five characters
    // gives 19 bytes of data.
    return item(tag::status, packed(status.sqlcode) + state + state + state);
}

Items& Items::end_row(const Status& status) {
    return number(tag::end_of_row, uint8_t{1}).status_item(status).end();
}

Items& Items::record(const Status& status) {
    status_item(status);
    if (!status.text.empty()) item(tag::message_text, status.text);
    for (const std::string& argument : status.arguments) item(tag::text, argument);
    return end();
}

Items& Items::counts(Counts values) {
    for (const Count& count : values) number(tag::count, count.value, count.slot);
    return end();
}

size_t item_size(const ByteString& bytes, size_t offset) {
    const uint8_t length = bytes[offset];
    // A marker has no length, so only it and its tag are counted; the header and chunks after it
    // are items of their own.
    if (length >= long_marker) return 2;
    const std::string_view item = view(bytes, offset + 1, length);
    const bool announces_run = unpacked<uint8_t>(item) == tag::direct_chunk;
    // A direct chunk of 1000 bytes has length 3 and size 1 + 3 + 1000 = 1004. In a cut-off message
    // the result can point past the end.
    return size_t{1} + length + (announces_run ? unpacked<uint16_t>(item, 1) : 0);
}

std::vector<Item> decode_items(const ByteString& message) {
    std::vector<Item> items;
    bool in_long_value = false;
    for (size_t offset = 0, size = 0; offset + 1 < message.size(); offset += size) {
        size = item_size(message, offset);
        const uint8_t item_tag = message[offset + 1];
        // Inside a long value nothing starts a new item. The header with the total is passed over,
        // so the total is not compared with the data that arrives.
        if (!in_long_value) {
            items.push_back({item_tag, std::string{view(message, offset + 2, size - 2)}});
            in_long_value = message[offset] == long_marker;
        } else if (item_tag == tag::inline_chunk) {
            items.back().data += view(message, offset + 2, size - 2);
        } else if (item_tag == tag::direct_chunk) {
            items.back().data += view(message, offset + direct_header_size, size - direct_header_size);
        } else if (item_tag == tag::long_end) {
            in_long_value = false;
        }
    }
    return items;
}

}  // namespace qv::test
