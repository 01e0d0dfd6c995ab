/*
 * Keeps rows in a ring inside one allocation, each row a status slot followed by its column cells.
 * A value sits in its cell or in a heap block whose address the cell holds, so copying cells hands
 * their blocks over. A row is filled in the slot behind the newest, then counted by an append or
 * emptied by a release. Memory is charged to the shared budget before it is allocated.
 */
#include "request/cursor/prefetch_cache.h"

#include <cstring>

namespace qv {

// The stored bytes follow it.
struct CachedValue::BlockHeader {
    uint32_t full_length;
    uint32_t stored_length;

    [[nodiscard]] uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

CachedValue::BlockHeader* CachedValue::block() const {
    return static_cast<BlockHeader*>(le_get<void*>(bytes_.data()));
}

Bytes CachedValue::stored() const {
    if (has(cell_flag::out_of_line)) return {block()->data(), block()->stored_length};
    return {bytes_.data(), inline_length_};
}

uint32_t CachedValue::full_length() const {
    return has(cell_flag::out_of_line) ? block()->full_length : inline_length_;
}

uint8_t* CachedValue::reserve(uint32_t length, uint32_t full_length, PrefetchBudget& budget, charge_mode mode) {
    static_assert(sizeof(BlockHeader) == block_overhead);
    // A cut value gets a block even when it is short, because a cell has no room for a second
    // length: 10 bytes of a 300-byte value cost 18.
    if (length <= inline_capacity && length == full_length) {
        inline_length_ = static_cast<uint8_t>(length);
        return bytes_.data();
    }
    const size_t size = size_t{length} + block_overhead;
    if (!budget.charge(size, mode)) return nullptr;
    void* memory = mem_try_alloc(size);
    if (memory == nullptr) {
        budget.refund(size);
        return nullptr;
    }
    le_put(bytes_.data(), memory);
    mark(cell_flag::out_of_line);
    *block() = {.full_length = full_length, .stored_length = length};
    return block()->data();
}

void CachedValue::release(PrefetchBudget& budget) {
    if (has(cell_flag::out_of_line)) {
        // The size is read from the block itself, so the refund has to precede the free.
        budget.refund(size_t{block()->stored_length} + block_overhead);
        mem_free(block());
    }
    inline_length_ = 0;
    flags_ = {};
}

a_prefetch_cache::~a_prefetch_cache() {
    // A failing connection destroys the cache in the middle of a row.
    if (free_rows() > 0) release_incoming();
    drop_all();
    budget_.refund(charged_);
}

bool a_prefetch_cache::resize(uint16_t rows, uint16_t columns, charge_mode mode) {
    if (block_ && rows == capacity_ && columns == columns_) return true;
    if (filled_ > 0 && (rows < capacity_ || columns != columns_)) return false;

    const size_t size = block_size(rows, columns);
    const size_t growth = size > charged_ ? size - charged_ : 0;
    if (growth > 0 && !budget_.charge(growth, mode)) return false;
    MemPtr<uint8_t[]> block = try_alloc_array<uint8_t>(size);
    if (!block) {
        budget_.refund(growth);
        return false;
    }
    // Zero on growth, the surplus on shrinking: with two columns, going from 16 rows to 8 refunds
    // 784 - 400 = 384.
    budget_.refund(charged_ + growth - size);

    const size_t stride = row_size(columns);
    // Must run while first_ and capacity_ still describe the old ring. The oldest row lands at
    // index 0, and one stride fits both arrays because cached rows rule out another column count.
    for (uint32_t age = 0; age < filled_; ++age) std::memcpy(&block[age * stride], storage_of(age), stride);
    block_ = std::move(block);
    charged_ = size;
    first_ = 0;
    capacity_ = rows;
    columns_ = columns;
    return true;
}

bool a_prefetch_cache::drop_first() {
    if (filled_ == 0) return false;
    release(first_row());
    first_ = first_ + 1 == capacity_ ? 0 : first_ + 1;
    --filled_;
    if (passed_ > 0) --passed_;
    return true;
}

void a_prefetch_cache::drop_all() {
    while (filled_ > 0) drop_first();
}

void a_prefetch_cache::drop_rows_fetched_ahead() {
    while (filled_ > passed_) release(row_at(--filled_));
}

void a_prefetch_cache::append_incoming(bool passed_by_server) {
    // The count covers an unbroken run from the oldest row, so a row behind one fetched ahead does
    // not extend it.
    if (passed_by_server && passed_ == filled_) ++passed_;
    ++filled_;
}

// One cell more than the rows need stands for the cache's own record in the budget.
size_t a_prefetch_cache::block_size(uint16_t rows, uint16_t columns) {
    return (size_t{rows} * row_size(columns)) + cell_size;
}

uint8_t* a_prefetch_cache::storage_of(uint32_t age) {
    // One subtraction is enough while age is below the capacity: with capacity 4 and first_ 3, age
    // 2 gives 3 + 2 - 4 = 1.
    const size_t index = first_ + age < capacity_ ? first_ + age : first_ + age - capacity_;
    return &block_[index * row_size(columns_)];
}

CachedRow a_prefetch_cache::row_at(uint32_t age) {
    uint8_t* storage = storage_of(age);
    return {.status = *reinterpret_cast<RowStatus*>(storage),
            .values = {reinterpret_cast<CachedValue*>(storage + cell_size), columns_}};
}

void a_prefetch_cache::release(CachedRow row) {
    row.status = {};
    for (CachedValue& value : row.values) value.release(budget_);
}

}  // namespace qv
