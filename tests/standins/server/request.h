// The items of one request message, taken in order.
#pragma once

#include "values.h"

namespace qv::test {

class Request {
public:
    explicit Request(std::vector<Item> items) : items_{std::move(items)} {}

    [[nodiscard]] bool at_end() const { return next_ == items_.size(); }
    [[nodiscard]] bool next_is(uint8_t item_tag) const { return !at_end() && items_[next_].tag == item_tag; }

    // Past the end every item reads as the end of a list.
    Item take() { return at_end() ? Item{} : std::move(items_[next_++]); }

    // Cuts the request before the first item for which `begins` holds, and returns the part from there on.
    Request split_off(bool (*begins)(const Item&)) {
        const auto from = std::find_if(items_.begin() + next_, items_.end(), begins);
        Request rest{{from, items_.end()}};
        items_.erase(from, items_.end());
        return rest;
    }

    [[nodiscard]] bool ends_with(uint8_t item_tag) const { return !at_end() && items_.back().tag == item_tag; }

    // These take a list with the item that ends it.
    std::vector<Descriptor> take_descriptors() {
        std::vector<Descriptor> descriptors;
        for (Item item = take(); item.tag != tag::end; item = take()) descriptors.emplace_back(item);
        return descriptors;
    }

    // No values at all are one empty row.
    std::vector<Row> take_rows() {
        std::vector<Row> rows(1);
        for (Item item = take(); item.tag != tag::end; item = take()) {
            if (item.tag != tag::end_of_row) {
                rows.back().push_back(decode_value(item));
            } else if (!next_is(tag::end)) {
                rows.emplace_back();
            }
        }
        return rows;
    }

private:
    std::vector<Item> items_;
    size_t next_ = 0;
};

}  // namespace qv::test
