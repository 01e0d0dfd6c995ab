// What the peer serves: the statements that it knows, the rows and the long value. Apart from their encoding, so that
// code that speaks to the library alone can know them too.
#pragma once

#include <cstdint>

namespace qv::bench {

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

}  // namespace qv::bench
