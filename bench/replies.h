// What the peer answers, encoded into packets before any clock runs. The rows and the long value are those the measures
// ask for, and the floors read the same bytes.
#pragma once

#include <cstdint>
#include <string>

#include "support/wire/channel.h"

namespace qv::bench {

using test::ByteString;
using test::Items;
using test::Terms;

// The statements that the peer knows, by their text; the cursor that it opens on one gets the statement's id.
inline constexpr uint32_t rows_statement = 1;
inline constexpr uint32_t long_statement = 2;
inline constexpr uint32_t few_statement = 3;
inline constexpr const char* rows_text = "SELECT number, real, text FROM rows";
inline constexpr const char* long_text = "SELECT content FROM long_values";
// One integer, the same in every row, fetched row by row and prefetched.
inline constexpr const char* few_text = "SELECT number FROM few";
inline constexpr int32_t few_number = 17;

// The rows: an integer, a double and 32 characters.
inline constexpr uint16_t rows_per_fetch = 1000;
inline constexpr uint16_t row_columns = 3;
inline constexpr uint32_t text_length = 32;

// The long value comes in pieces of this size.
inline constexpr uint32_t long_value_size = 64u << 20;
inline constexpr uint32_t piece_size = 1u << 20;

// The letter that fills the text of a row.
constexpr char row_letter(int32_t number) {
    constexpr int letters = 26;
    return static_cast<char>('a' + number % letters);
}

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
