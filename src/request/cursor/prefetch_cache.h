// The rows of one cursor that wait in memory, oldest first. Rows are recycled without allocation, and only a value too
// long for its cell costs a block of its own. Everything is charged to the prefetch budget.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "request/cursor/prefetch_budget.h"
#include "request/sqlcode.h"
#include "request/sqlstate.h"
#include "utils/bytes.h"
#include "utils/flags.h"
#include "utils/memory.h"

namespace qv {

// The outcome that the server attached to one row.
struct RowStatus {
    sqlcode code = sqlcode::ok;
    a_sqlstate state{};
};

enum class cell_flag : uint8_t { null = 1, out_of_line = 2, no_value = 8, blank_padded = 16 };

// One column of a cached row.
class CachedValue {
public:
    static constexpr uint32_t inline_capacity = 14;
    // What an out-of-line block costs besides the value: its full and its stored length.
    static constexpr uint32_t block_overhead = 8;

    [[nodiscard]] bool has(cell_flag flag) const { return flags_.has(flag); }
    void mark(cell_flag flag) { flags_.set(flag); }

    [[nodiscard]] Bytes stored() const;
    // The length before the server cut the value to its binding.
    [[nodiscard]] uint32_t full_length() const;
    [[nodiscard]] bool was_cut() const { return stored().size() < full_length(); }

    // Makes room for `length` bytes in an empty cell. Null when the budget or the heap refuses the block.
    [[nodiscard]] uint8_t* reserve(uint32_t length, uint32_t full_length, PrefetchBudget& budget, charge_mode mode);
    void release(PrefetchBudget& budget);

private:
    struct BlockHeader;
    [[nodiscard]] BlockHeader* block() const;

    // The value, or the address of its block.
    std::array<uint8_t, inline_capacity> bytes_;
    uint8_t inline_length_;
    Flags<cell_flag> flags_;
};

// A view of one row; it lasts until the cache is resized.
struct CachedRow {
    RowStatus& status;
    std::span<CachedValue> values;
};

class a_prefetch_cache {
public:
    // What a row without out-of-line values costs: its status and its cells.
    [[nodiscard]] static constexpr uint32_t row_size(uint32_t columns) { return (columns + 1) * cell_size; }

    // Has no rows until it is resized.
    explicit a_prefetch_cache(PrefetchBudget& budget) : budget_{budget} {}
    ~a_prefetch_cache();
    a_prefetch_cache(const a_prefetch_cache&) = delete;
    a_prefetch_cache& operator=(const a_prefetch_cache&) = delete;

    [[nodiscard]] uint16_t capacity() const { return capacity_; }
    [[nodiscard]] uint16_t filled() const { return filled_; }
    [[nodiscard]] uint16_t free_rows() const { return capacity_ - filled_; }
    [[nodiscard]] uint16_t columns() const { return columns_; }

    // A cache that holds rows can only gain capacity. False, and unchanged, otherwise and when memory is refused.
    [[nodiscard]] bool resize(uint16_t rows, uint16_t columns, charge_mode mode);

    // The oldest row, of which there must be one.
    [[nodiscard]] CachedRow first_row() { return row_at(0); }
    // The newest row, of which there must be one.
    [[nodiscard]] CachedRow last_row() { return row_at(filled_ - 1U); }
    // False when nothing is cached.
    bool drop_first();
    void drop_all();

    // The first so many rows are ones that the server has passed already: a fetch's reply brought them behind the row
    // on which the fetch ended, and the server's cursor stands on the last of them. They are no rows fetched ahead,
    // which may be thrown away and fetched again, but the only copy of what the server has moved over.
    [[nodiscard]] uint16_t passed_rows() const { return passed_; }
    // Drops every row behind those that the server has passed.
    void drop_rows_fetched_ahead();

    // The empty row that is filled next; there must be a free one. Once filled it is either appended or released. A
    // row that the server has passed can only follow others of its kind.
    [[nodiscard]] CachedRow incoming_row() { return row_at(filled_); }
    void append_incoming(bool passed_by_server = false);
    void release_incoming() { release(incoming_row()); }

private:
    static constexpr uint32_t cell_size = 16;
    static_assert(sizeof(CachedValue) == cell_size && sizeof(RowStatus) <= cell_size);

    [[nodiscard]] static size_t block_size(uint16_t rows, uint16_t columns);
    [[nodiscard]] uint8_t* storage_of(uint32_t age);
    [[nodiscard]] CachedRow row_at(uint32_t age);
    void release(CachedRow row);

    PrefetchBudget& budget_;
    // A ring of rows that starts at `first_`.
    MemPtr<uint8_t[]> block_;
    size_t charged_ = 0;
    uint16_t first_ = 0;
    uint16_t filled_ = 0;
    uint16_t capacity_ = 0;
    uint16_t columns_ = 0;
    uint16_t passed_ = 0;
};

}  // namespace qv
