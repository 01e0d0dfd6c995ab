/*
 * Prices a cursor's rows and picks the columns small enough to travel with each row. The estimate
 * adds up the travelling slots' values, held down by the column descriptions and the row-size hint
 * where there are any, and is stored in the cursor. The cacheability test sets a column's length
 * against a share of the budget and turns to the hint or the description only when that length is
 * too big.
 */
#include "request/cursor/row_size.h"

#include <algorithm>
#include <limits>

#include "request/cursor/cached_rows.h"

namespace qv {
namespace {

// A value may grow this much on its way into the client's charset.
constexpr uint64_t conversion_growth = 2;
// Room for a number or a date that is received as text.
constexpr uint64_t converted_value_size = 20;
constexpr uint64_t row_hint_margin = 100;

// The shares of the budget that one column, or one whole row, may take and still count as small.
constexpr int64_t small_column_share = 16;
// Both shares are divisors of the limit: with a limit of 160000 bytes, a column is small below
// 10000 and a row below 16000.
constexpr int64_t small_row_share = 10;

const a_bind_item* described_column(const a_cursor_state& cursor, uint16_t column) {
    return cursor.describe_list ? bind_list_item_at(*cursor.describe_list, column) : nullptr;
}

// A generous variable does not make the column's values any longer.
uint64_t value_size(const a_cursor_state& cursor, uint16_t column, const a_value_type& binding) {
    if (i_cs_TypeClass(binding.type) == type_class::fixed) return fixed_wire_size(binding.type);
    const a_bind_item* described = described_column(cursor, column);
    if (described == nullptr || is_long_type(described->type)) return binding.length;
    // A text described as 10 long and bound to 1000 bytes counts as 20, and so does a described
    // number read into the same variable.
    const uint64_t cap = is_string_like(described->type) ? conversion_growth * described->length : converted_value_size;
    return std::min<uint64_t>(binding.length, cap);
}

// Clamps, because a sum that wrapped round would make a huge row look cheap.
uint32_t saturated(uint64_t size) {
    return static_cast<uint32_t>(std::min<uint64_t>(size, std::numeric_limits<uint32_t>::max()));
}

bool i_cs_DescribedColumnCacheable(const a_cursor_state& cursor, uint16_t column, int64_t limit) {
    // A small hint for the whole row answers for each of its columns, long ones included, so the
    // description is not looked at.
    if (cursor.flags.has(cursor_flag::row_size_hint_valid) && cursor.row_size_hint < limit / small_row_share)
        return true;
    const a_bind_item* described = described_column(cursor, column);
    if (described == nullptr || is_long_type(described->type)) return false;
    return !is_string_like(described->type) || described->length < limit / small_column_share;
}

}  // namespace

void i_cs_EstimateRowSize(a_cursor_state& cursor) {
    uint64_t blocks = 0;
    uint64_t certain_blocks = 0;
    uint16_t column = 0;
    for (const a_column_slot& slot : cursor.slots) {
        ++column;
        if (!slot.travels()) continue;
        const uint64_t size = value_size(cursor, column, slot.binding);
        // A text pays for a block whatever its size, but stays out of the certain bytes. Another
        // value pays only when it is too big to be held inline.
        if (is_string_like(slot.binding.type)) {
            blocks += size + CachedValue::block_overhead;
        } else if (size > CachedValue::inline_capacity) {
            certain_blocks += size + CachedValue::block_overhead;
        }
    }
    blocks += certain_blocks;
    if (cursor.flags.has(cursor_flag::row_size_hint_valid)) {
        // With 3 slots and a hint of 50 the cap is 60 + 100 + 100 = 260 bytes. It lowers only the
        // estimate; the out-of-line bytes keep their full sum.
        blocks = std::min(blocks, (cursor.slot_count * converted_value_size) +
                                      (cursor.row_size_hint * conversion_growth) + row_hint_margin);
    }
    cursor.out_of_line_bytes = saturated(certain_blocks);
    cursor.row_size_estimate = saturated(a_prefetch_cache::row_size(cursor.slot_count) + blocks);
}

bool i_cs_ColumnCacheable(const a_cursor_state& cursor, uint16_t column, wire_type type, uint32_t length,
                          a_column_slot* slot) {
    const int64_t limit = budget_of(cursor).limit();
    // Numbers and short texts are settled here, without touching the slot's remembered answer.
    if (!is_string_like(type) || length < limit / small_column_share) return true;
    if (slot != nullptr && slot->worth_caching) return *slot->worth_caching;
    const bool cacheable = i_cs_DescribedColumnCacheable(cursor, column, limit);
    if (slot != nullptr) slot->worth_caching = cacheable;
    return cacheable;
}

}  // namespace qv
