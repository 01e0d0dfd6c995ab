// The values that a request sends or receives, or the columns that a describe found.
#pragma once

#include <cstdint>
#include <span>

#include "request/wire_types.h"
#include "utils/flags.h"
#include "utils/try_vector.h"

namespace qv {

// What an indicator cell holds in place of a length.
inline constexpr int32_t indicator_null = -1;
inline constexpr int32_t indicator_no_data = -2;

// Where one value lives in the caller's memory. Each pointer may be null, and the two cells may be the same one.
struct a_bind_row {
    uint8_t* data = nullptr;
    int32_t* indicator = nullptr;
    int32_t* length = nullptr;
};

// The attributes of a described column on which the client acts. The others pass from the server to the application.
enum class column_attribute : uint16_t {
    nullable = 0x1,
    unnamed = 0x2,
    // Describes an input value of the statement.
    input = 0x1000,
};

// One host variable, for all rows of an array, or one described column. An item of one row can stand outside a list.
struct a_bind_item : a_value_type {
    [[nodiscard]] a_bind_row& row(uint16_t index) { return index == 0 ? first_row : later_rows[index - 1]; }
    [[nodiscard]] const a_bind_row& row(uint16_t index) const { return index == 0 ? first_row : later_rows[index - 1]; }

    a_bind_row first_row;
    // Owned by the list.
    std::span<a_bind_row> later_rows;
    // The list's generation when the item last changed.
    uint16_t stamp = 0;

    Flags<column_attribute> attributes;
    // Zero-terminated; data() is null for a column that has none.
    TryVector<char> name;
    TryVector<char> label;
};

enum class bind_result : uint8_t {
    ok = 0,
    out_of_memory = 6,
    // The generation wrapped around, so the stamps that holders keep mean nothing any more and must be cleared.
    all_stale = 7,
};

// A list of one item of one row allocates nothing. Items stay where they are until the list is freed, allocated anew
// or appended to.
//
// The generation tells whether a binding changed since the server last saw it. It advances at most once in each use
// of the list; a use ends when a holder takes its stamp.
class a_bind_list {
public:
    a_bind_list() = default;
    a_bind_list(const a_bind_list&) = delete;
    a_bind_list& operator=(const a_bind_list&) = delete;

    [[nodiscard]] uint32_t count() const { return static_cast<uint32_t>(items_.size()); }
    [[nodiscard]] bool empty() const { return items_.empty(); }
    [[nodiscard]] std::span<a_bind_item> items() { return items_; }
    [[nodiscard]] std::span<const a_bind_item> items() const { return items_; }
    [[nodiscard]] auto begin() { return items().begin(); }
    [[nodiscard]] auto end() { return items().end(); }
    [[nodiscard]] auto begin() const { return items().begin(); }
    [[nodiscard]] auto end() const { return items().end(); }

    // The rows of every item: 1 in a new list, 0 in a freed one.
    [[nodiscard]] uint16_t rows() const { return rows_; }

    // Set whenever the number of rows changes, until the list's user acknowledges it.
    [[nodiscard]] bool rows_changed() const { return rows_changed_; }
    void clear_rows_changed() { rows_changed_ = false; }

    [[nodiscard]] uint16_t generation() const { return generation_; }

private:
    friend void bind_list_init(a_bind_list& list);
    friend void bind_list_free(a_bind_list& list);
    friend a_bind_item* bind_list_append(a_bind_list& list);
    friend bind_result bind_list_alloc(a_bind_list& list, uint32_t count, uint16_t rows);
    friend bind_result bind_list_set_rows(a_bind_list& list, uint16_t rows);
    friend bind_result bind_list_bump_generation(a_bind_list& list);
    friend void bind_list_stamp(uint16_t& holder_stamp, a_bind_list& list);
    friend bool bind_list_changed_since(uint16_t holder_stamp, const a_bind_list& list);

    [[nodiscard]] bool add_items(size_t count);
    [[nodiscard]] bool resize_rows(uint16_t rows);

    // Either the embedded item or the allocated ones.
    std::span<a_bind_item> items_;
    a_bind_item embedded_;
    TryVector<a_bind_item> allocated_;
    TryVector<a_bind_row> later_rows_;
    uint16_t rows_ = 1;
    uint16_t generation_ = 1;
    bool advanced_in_this_use_ = true;
    bool rows_changed_ = false;
};

// Makes the list as it was when new.
void bind_list_init(a_bind_list& list);

// Frees the items and restarts the generation.
void bind_list_free(a_bind_list& list);

// Adds a blank item to a list that is empty or has one row per item. Null without memory.
[[nodiscard]] a_bind_item* bind_list_append(a_bind_list& list);

// Replaces the items by `count` blank, stamped ones. Without memory the list is left empty.
[[nodiscard]] bind_result bind_list_alloc(a_bind_list& list, uint32_t count, uint16_t rows);

// Keeps the items and the rows that remain; new rows are blank. Without memory the list is freed.
[[nodiscard]] bind_result bind_list_set_rows(a_bind_list& list, uint16_t rows);

// Counts from 1; null when there is no such item.
[[nodiscard]] a_bind_item* bind_list_item_at(a_bind_list& list, uint32_t number);
[[nodiscard]] const a_bind_item* bind_list_item_at(const a_bind_list& list, uint32_t number);

[[nodiscard]] bind_result bind_list_bump_generation(a_bind_list& list);

// Notes that the item's description has changed.
[[nodiscard]] bind_result bind_list_next_generation(a_bind_list& list, a_bind_item& item);

// Notes that the server has seen the binding as it is now, and ends this use of the list.
void bind_list_stamp(uint16_t& holder_stamp, a_bind_list& list);

// Makes the next comparison report a change.
inline void bind_list_clear_stamp(uint16_t& holder_stamp) {
    holder_stamp = 0;
}

[[nodiscard]] bool bind_list_changed_since(uint16_t holder_stamp, const a_bind_list& list);

}  // namespace qv
