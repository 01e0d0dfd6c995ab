// Taking a fetched row straight from the packet into host variables, when it lies whole in the packet and each of its
// values is one that the general reader stores without a call of its own: a number of fixed size, or a text that fits
// its variable whole. Most rows are of this kind, and reading them item by item costs many times their bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "request/client_connection.h"
#include "request/cursor/cursor_state.h"
#include "request/cursor/reply_rows.h"
#include "utils/try_vector.h"

namespace qv {

class InPlaceItems;

// What the reader needs of each travelling column, looked at once for all the rows of one reading, during which the
// slots stay as they are. Without the switch of the connection, or when some column never goes in place, it takes
// nothing.
class RowsInPlace {
public:
    RowsInPlace(const c_client_connection& connection, const a_cursor_state& cursor);
    RowsInPlace(const RowsInPlace&) = delete;
    RowsInPlace& operator=(const RowsInPlace&) = delete;

    // Takes rows into the array's rows from the first on, at most so many, until one is not for this reader, and
    // returns how many it took; `row` is then as the last of them left it. Each row that it does not take is left
    // whole, with none of its items consumed, to the general reader; that reader stores again in the same way any
    // of its values that were stored.
    [[nodiscard]] uint16_t take_rows(c_client_connection& connection, uint16_t first_array_row, uint16_t most,
                                     a_reply_row& row) const;

    // How a column's values are taken.
    enum class form : uint8_t { never, number, string, text };
    struct a_column {
        const a_value_type* binding = nullptr;
        const a_bind_item* item = nullptr;
        item_tag tag = item_tag::end;
        form how = form::never;
        uint8_t size = 0;
    };

private:
    // Stores the row that `in` begins in one row of the slots' items, exactly as the general reader would, steps `in`
    // over it and returns true; for any other row it returns false. It may then have stored some of the row's values.
    [[nodiscard]] bool take(const c_client_connection& connection, uint16_t array_row, InPlaceItems& in) const;

    // The columns of most rows fit here; a wider row's have memory of their own.
    static constexpr size_t few_columns = 16;
    std::array<a_column, few_columns> few_columns_{};
    TryVector<a_column> many_columns_;
    // One for each travelling column, in their order; empty when no row goes in place.
    std::span<const a_column> columns_;
};

}  // namespace qv
