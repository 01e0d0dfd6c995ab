// Taking a fetched row straight from the packet into host variables, when it lies whole in the packet and each of its
// values is one that the general reader stores without a call of its own: a number of fixed size, or a text that fits
// its variable whole. Most rows are of this kind, and reading them item by item costs many times their bytes.
#pragma once

#include <array>
#include <cstdint>

#include "request/client_connection.h"
#include "request/cursor/cursor_state.h"
#include "request/cursor/reply_rows.h"

namespace qv {

class InPlaceItems;

// What the reader needs of each travelling column, looked at once for all the rows of one reading, during which the
// slots stay as they are. Without the switch of the connection, or when some column never goes in place, it takes
// nothing.
class RowsInPlace {
public:
    RowsInPlace(const c_client_connection& connection, const a_cursor_state& cursor);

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

    // A fetch of more columns than this looks each one up for each row.
    static constexpr size_t planned_columns = 16;

    const a_cursor_state& cursor_;
    // No row goes in place.
    bool never_ = false;
    bool planned_ = false;
    uint16_t count_ = 0;
    std::array<a_column, planned_columns> columns_{};
};

}  // namespace qv
