// What the peer answers, encoded into packets before any clock runs. The rows and the long value are those the measures
// ask for, and the floors read the same bytes.
#pragma once

#include <cstdint>
#include <string>

#include "contents.h"
#include "support/wire/channel.h"

namespace qv::bench {

using test::ByteString;
using test::Items;
using test::Terms;

// The items of one fetch's rows, as the row_decode floor walks them.
Items row_items();

struct Replies {
    // For the agreed terms of a connection; each is whole packets.
    explicit Replies(const Terms& terms);

    // A fetch of one row of the few cursor, with a prefetch of so many rows behind it, or the prefetch alone.
    [[nodiscard]] ByteString few_rows(bool fetched, uint16_t prefetched) const;

    Terms terms;
    ByteString login;
    ByteString ping;
    ByteString success;
    ByteString prepared_rows;
    ByteString prepared_long;
    ByteString prepared_few;
    ByteString opened_rows;
    ByteString opened_long;
    ByteString opened_few;
    ByteString rows;     // rows_per_fetch rows and the tail
    ByteString no_rows;  // the tail alone, for a fetch that only moves
    ByteString piece;    // piece_size bytes of the long value, which goes on
};

}  // namespace qv::bench
