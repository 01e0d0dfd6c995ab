// Writing and reading the items of a message.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/wire/tags.h"

namespace qv::test {

using ByteString = std::vector<uint8_t>;

// The bytes of the numbers, little-endian, each in its own width.
template <class... Numbers>
std::string packed(Numbers... numbers) {
    std::string bytes;
    (bytes.append(reinterpret_cast<const char*>(&numbers), sizeof numbers), ...);
    return bytes;
}

// A little-endian number inside `bytes`; what is missing reads as zero.
template <class Number>
Number unpacked(std::string_view bytes, size_t offset = 0) {
    Number number{};
    if (offset < bytes.size()) std::memcpy(&number, &bytes[offset], std::min(sizeof number, bytes.size() - offset));
    return number;
}

struct Count {
    uint8_t slot;
    uint32_t value;
};
using Counts = std::initializer_list<Count>;

struct Status {
    int32_t sqlcode;
    std::string sqlstate;
    std::string text = {};
    std::vector<std::string> arguments = {};
};

inline const Status row_not_found{100, "02000"};

// A run of items: Items{}.number(tag::cursor_id, 9u).success({{slot::columns, 1}}).
class Items {
public:
    Items() = default;
    Items(ByteString encoded) : bytes_{std::move(encoded)} {}

    [[nodiscard]] const ByteString& bytes() const { return bytes_; }

    Items& append(const Items& more);

    // Data of more than 250 bytes becomes a long value of inline chunks.
    Items& item(uint8_t item_tag, std::string_view data = {});

    // A long value of direct chunks, each of which must fit a packet.
    Items& direct(uint8_t item_tag, std::string_view data, size_t chunk_size);

    template <class... Numbers>
    Items& number(uint8_t item_tag, Numbers... numbers) {
        return item(item_tag, packed(numbers...));
    }

    Items& end() { return item(tag::end); }

    // The end of a row of a reply, without or with a status.
    Items& end_row() { return number(tag::end_of_row, uint8_t{0}); }
    Items& end_row(const Status& status);

    // One status record of a tail, with its closing item.
    Items& record(const Status& status);

    // The count items that end a tail, with their closing item.
    Items& counts(Counts values = {});

    // A whole tail.
    Items& success(Counts values = {}) { return item(tag::success).counts(values); }
    Items& status(const Status& status, Counts values = {}) { return record(status).end().counts(values); }

private:
    Items& status_item(const Status& status);
    Items& begin_long(uint8_t item_tag, size_t total);

    ByteString bytes_;
};

// An item as received; a long value is joined into one.
struct Item {
    uint8_t tag = tag::end;
    std::string data;

    template <class Number>
    [[nodiscard]] Number at(size_t offset = 0) const {
        return unpacked<Number>(data, offset);
    }
    bool operator==(const Item&) const = default;
};

// The size of the item at `offset`, with the raw run that a direct chunk announces.
size_t item_size(const ByteString& bytes, size_t offset);

std::vector<Item> decode_items(const ByteString& message);

}  // namespace qv::test
