// The items of one fetch's rows, copied from memory into arrays as plainly as it can be done: the floor of the
// library's row reading.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "replies.h"
#include "support/wire/tags.h"

namespace qv::bench {

class MinimalRowDecoder {
public:
    MinimalRowDecoder() : items_{row_items().bytes()} {}

    // False when the rows did not come out whole. A call of its own, so that a profiler can tell it apart.
    [[nodiscard, gnu::noinline]] bool decode() {
        uint32_t row = 0;
        uint32_t column = 0;
        for (size_t at = 0; at + 1 < items_.size(); at += size_t{1} + items_[at]) {
            const uint8_t* data = &items_[at + item_header_size];
            const size_t length = std::min<size_t>(items_[at] - size_t{1}, text_length);
            switch (items_[at + 1]) {
                case test::value_tag::int32: std::memcpy(&numbers_[row], data, sizeof numbers_[row]); break;
                case test::value_tag::float64: std::memcpy(&reals_[row], data, sizeof reals_[row]); break;
                case test::value_tag::string:
                    std::memcpy(texts_[row], data, length);
                    texts_[row][length] = '\0';
                    break;
                case test::tag::end_of_row:
                    ++row;
                    column = 0;
                    continue;
                default: continue;
            }
            indicators_[row][column++] = 0;
        }
        return row == rows_per_fetch && numbers_[row - 1] == rows_per_fetch;
    }

private:
    // An item's length byte and tag.
    static constexpr size_t item_header_size = 2;

    ByteString items_;
    int32_t numbers_[rows_per_fetch]{};
    double reals_[rows_per_fetch]{};
    char texts_[rows_per_fetch][text_length + 1]{};
    int16_t indicators_[rows_per_fetch][row_columns]{};
};

}  // namespace qv::bench
