/*
 * Keeps the storage of a bind list and the generation by which holders notice changed bindings.
 * Items live in the embedded slot or in one allocated block, and their rows after the first are
 * slices of a second block shared by the whole list. A change bumps the generation and stamps the
 * item; taking a stamp for a holder ends the use, so that the next change counts again.
 */
#include "request/bind_list.h"

#include <algorithm>
#include <utility>

namespace qv {

// The first item of an empty list is the embedded one, and moves out when a second comes.
bool a_bind_list::add_items(size_t count) {
    if (empty() && count == 1) {
        items_ = {&embedded_, 1};
        return true;
    }
    const bool embedded = items_.data() == &embedded_;
    // The embedded item needs a place in the block too, so appending a second item grows it by 2.
    if (!allocated_.grow(embedded ? count + 1 : count)) return false;
    if (embedded) allocated_[0] = std::exchange(embedded_, {});
    // Growth can move the block, so the span is taken anew, and item pointers from before the
    // append must not be used.
    items_ = allocated_;
    return true;
}

bool a_bind_list::resize_rows(uint16_t rows) {
    // Zero rows are laid out like one. With 4 items of 3 rows, `later` is 2 and the block holds 8
    // rows, two in a row for each item.
    const size_t later = std::max<size_t>(rows, 1) - 1;
    TryVector<a_bind_row> block;
    if (!block.grow(later * count())) return false;

    std::span<a_bind_row> rest = block;
    for (a_bind_item& item : items_) {
        std::copy_n(item.later_rows.begin(), std::min(later, item.later_rows.size()), rest.begin());
        item.later_rows = rest.first(later);
        rest = rest.subspan(later);
    }
    // The old block has to live until its rows are copied, and the items' spans already point into
    // the new one, whose storage the move hands over.
    later_rows_ = std::move(block);
    if (std::exchange(rows_, rows) != rows) rows_changed_ = true;
    return true;
}

void bind_list_init(a_bind_list& list) {
    bind_list_free(list);
    list.rows_ = 1;
    list.rows_changed_ = false;
}

void bind_list_free(a_bind_list& list) {
    list.items_ = {};
    list.embedded_ = {};
    list.allocated_.clear();
    list.later_rows_.clear();
    list.rows_ = 0;
    list.generation_ = 1;
    list.advanced_in_this_use_ = true;
}

a_bind_item* bind_list_append(a_bind_list& list) {
    if (list.rows_ != 1 && !list.resize_rows(1)) return nullptr;
    return list.add_items(1) ? &list.items_.back() : nullptr;
}

bind_result bind_list_alloc(a_bind_list& list, uint32_t count, uint16_t rows) {
    if (!list.empty()) bind_list_free(list);
    if (count == 0) return bind_result::ok;
    if (!list.add_items(count) || !list.resize_rows(rows)) {
        bind_list_free(list);
        return bind_result::out_of_memory;
    }
    const bind_result result = bind_list_bump_generation(list);
    // Blank items have stamp 0, and the bump stamps them only when the generation wraps.
    for (a_bind_item& item : list) item.stamp = list.generation_;
    return result;
}

bind_result bind_list_set_rows(a_bind_list& list, uint16_t rows) {
    if (rows == list.rows_ || list.empty() || list.resize_rows(rows)) return bind_result::ok;
    bind_list_free(list);
    return bind_result::out_of_memory;
}

a_bind_item* bind_list_item_at(a_bind_list& list, uint32_t number) {
    // `as_const` picks the const overload; without it this function would call itself.
    return const_cast<a_bind_item*>(bind_list_item_at(std::as_const(list), number));
}

const a_bind_item* bind_list_item_at(const a_bind_list& list, uint32_t number) {
    return number >= 1 && number <= list.count() ? &list.items()[number - 1] : nullptr;
}

bind_result bind_list_bump_generation(a_bind_list& list) {
    // A second bump in the same use stops at the flag. After 65535 the counter wraps to 0 and
    // restarts at 1, because 0 is the value of a cleared stamp.
    if (std::exchange(list.advanced_in_this_use_, true) || ++list.generation_ != 0) return bind_result::ok;
    list.generation_ = 1;
    for (a_bind_item& item : list) item.stamp = list.generation_;
    return bind_result::all_stale;
}

bind_result bind_list_next_generation(a_bind_list& list, a_bind_item& item) {
    const bind_result result = bind_list_bump_generation(list);
    item.stamp = list.generation();
    return result;
}

void bind_list_stamp(uint16_t& holder_stamp, a_bind_list& list) {
    holder_stamp = list.generation_;
    list.advanced_in_this_use_ = false;
}

bool bind_list_changed_since(uint16_t holder_stamp, const a_bind_list& list) {
    // A generation of 1 or more exceeds a cleared stamp of 0. The flag reports a change even to a
    // holder whose stamp equals the generation, until `bind_list_stamp` resets it.
    return list.generation_ > holder_stamp || list.advanced_in_this_use_;
}

}  // namespace qv
