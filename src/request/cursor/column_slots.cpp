/*
 * Keeps one slot for each result column, recording what type it is fetched as, which host variable
 * takes it and where its value lies in a cached row. Preparing the layout matches the slots to a
 * bind list, numbers the travelling columns and then fits the cache to their count. Changes gather
 * as marks on the slots and a flag on the cursor until the bindings are written to a request,
 * where only slots that differ from what the server was last told are described. Slots point into
 * the bind list, so they are detached when it may go away and pointed at it again later.
 */
#include "request/cursor/column_slots.h"

#include <algorithm>

#include "request/cursor/cached_rows.h"
#include "request/cursor/row_size.h"
#include "request/value_writer.h"

namespace qv {
namespace {

template <class T>
void update(a_column_slot& slot, T& field, const T& value) {
    // The mark stays once set, even if a later update restores the old value; writing the bindings
    // clears it.
    slot.changed = slot.changed || field != value;
    field = value;
}

bool has_values(const a_value_type& type) {
    return i_cs_ValueTag(type.type, type.subtype).has_value();
}

uint16_t slots_needed(const a_cursor_state& cursor, const a_bind_list& list) {
    const bool has_row_value =
        std::ranges::any_of(list, [](const a_bind_item& item) { return item.type == wire_type::row_value; });
    // A row value takes one slot behind the columns: 5 columns need 6 slots.
    return has_row_value ? cursor.column_count + 1 : cursor.column_count;
}

bool list_fits(const a_cursor_state& cursor, const a_bind_list& list) {
    // A list longer than the slots is still accepted if it is no longer than the list used for
    // describing.
    return list.count() <= cursor.slot_count || (cursor.describe_list && list.count() <= cursor.describe_list->count());
}

// Returns whether the column is to travel.
bool bind_slot(const a_cursor_state& cursor, uint16_t column, a_column_slot& slot, const a_bind_item& item) {
    slot.bound = has_host_variable(item);
    slot.item = slot.bound ? &item : nullptr;
    if (slot.bound) {
        // The explicit type reduces the item to its value type, so a new address alone does not
        // count as a change here.
        update<a_value_type>(slot, slot.binding, item);
        slot.variable_length = item.length;
        return true;
    }
    // An unbound column travels only on request, and only if its type can carry values and the
    // column may be cached at its remembered length.
    const bool travels = cursor.flags.has(cursor_flag::fetch_unbound_columns) && has_values(slot.binding) &&
                         i_cs_ColumnCacheable(cursor, column, slot.binding.type, slot.variable_length, nullptr);
    // The length is zeroed in the binding alone. The slot's own variable length survives, so the
    // column can travel again later at its old size.
    update(slot, slot.binding.length, travels ? slot.variable_length : 0);
    return travels;
}

// Slots beyond the end of the list keep their bindings.
void bind_slots(a_cursor_state& cursor, const a_bind_list& list) {
    cursor.cached_column_count = 0;
    uint16_t column = 0;
    for (a_column_slot& slot : cursor.slots) {
        const a_bind_item* item = bind_list_item_at(list, ++column);
        slot.item = nullptr;
        const bool travels = item != nullptr ? bind_slot(cursor, column, slot, *item) : slot.travels();
        // Compares with the old place, so it has to come before the next line overwrites it.
        slot.changed = slot.changed || travels != slot.travels();
        // Places are numbered without gaps: if the second of three columns does not travel, the
        // places are 0, none and 1.
        slot.cache_column = travels ? std::optional{cursor.cached_column_count++} : std::nullopt;
    }
}

// Returns whether the values cached so far are now of the wrong type.
bool widen_slot(a_cursor_state& cursor, a_column_slot& slot, const a_value_type& target) {
    const bool retyped = !i_cs_SlotMatchesItem(slot, target);
    // A slot of length 10 already serves a target of length 6, and nothing needs to be sent again.
    if (slot.travels() && !retyped && slot.variable_length >= target.length) return false;

    // A column that starts to travel goes behind the others, so the places of those already cached
    // do not move.
    if (!slot.travels()) slot.cache_column = cursor.cached_column_count++;
    if (retyped) slot.binding = target;
    slot.variable_length = std::max(slot.variable_length, target.length);
    // Set after the type was replaced, because the target may be shorter than what the slot has
    // offered before. The length never shrinks here.
    slot.binding.length = slot.variable_length;
    slot.changed = true;
    cursor.flags.set(cursor_flag::bindings_unsent);
    return retyped;
}

void put_bindings_head(ItemWriter& out, const a_cursor_state& cursor) {
    constexpr uint16_t reserved = 0;
    out.put(item_tag::column_bindings, cursor.cursor_id, reserved);
}

void put_no_binding(ItemWriter& out, uint16_t index) {
    out.put(item_tag::column_binding, index).put(item_tag::no_type);
}

}  // namespace

bool i_cs_SlotMatchesItem(const a_column_slot& slot, const a_value_type& type) {
    const a_value_type& binding = slot.binding;
    // Lengths are not compared; a caller that cares about them has to check them itself. Numerics
    // must agree in precision and scale, so a slot of precision 10 and scale 2 does not match an
    // item of precision 12 and scale 2.
    if (binding.type != type.type) return false;
    if (binding.type == wire_type::date_time) return binding.subtype == type.subtype;
    if (i_cs_TypeClass(binding.type) != type_class::numeric) return true;
    return binding.precision == type.precision && binding.scale == type.scale;
}

bool i_cs_AllocColumnSlots(a_cursor_state& cursor) {
    // Earlier bindings are lost, so everything has to be sent anew. The slot count must have been
    // set before.
    cursor.slots.clear();
    cursor.cached_column_count = 0;
    cursor.flags.set(cursor_flag::bindings_unsent);
    return cursor.slots.grow(cursor.slot_count);
}

worker_result i_cs_PrepareRowLayout(a_request_status& status, a_cursor_state& cursor, a_bind_list& list) {
    // Set first, because both the allocation and the check of the list go by it.
    cursor.slot_count = slots_needed(cursor, list);
    if (cursor.slots.size() != cursor.slot_count && !i_cs_AllocColumnSlots(cursor)) return worker_result::out_of_memory;
    if (!list_fits(cursor, list)) return record_error(status, sqlcode::sqlda_too_small);

    bind_slots(cursor, list);
    list.clear_rows_changed();
    // Binding has just pointed the slots at this list, so a refresh would have nothing to do.
    cursor.flags.clear(cursor_flag::slots_detached);

    i_cs_EstimateRowSize(cursor);
    const int64_t available = budget_of(cursor).available();
    // Prefetching is given up when even the fewest worthwhile rows do not fit: at an estimated
    // 4,000 bytes a row, 3 rows need 12,000, too many for 10,000 available. The product is taken
    // in 64 bits so that a large estimate cannot overflow. A negative amount skips this test.
    if (available >= 0 && int64_t{min_prefetch_rows} * cursor.row_size_estimate > available) give_up_cache(cursor);
    fit_cache_to_columns(cursor);
    return worker_result::ok;
}

void i_cs_RefreshSlotBindings(a_cursor_state& cursor, a_bind_list& list) {
    // Repairs pointers only: types, lengths and places stay as the last layout set them. Detached
    // slots need it even when the list itself reports no change.
    if (!list.rows_changed() && !cursor.flags.has(cursor_flag::slots_detached)) return;
    uint32_t column = 0;
    for (a_column_slot& slot : cursor.slots) {
        const a_bind_item* item = bind_list_item_at(list, ++column);
        slot.item = item != nullptr && has_host_variable(*item) ? item : nullptr;
    }
    list.clear_rows_changed();
    cursor.flags.clear(cursor_flag::slots_detached);
}

void detach_slots(a_cursor_state& cursor) {
    // The slot still counts as bound, so it keeps its type and its place in the cache while it has
    // no item.
    for (a_column_slot& slot : cursor.slots) slot.item = nullptr;
    cursor.flags.set(cursor_flag::slots_detached);
}

void i_cs_MarkColumnsChanged(a_cursor_state& cursor, bool fetch_unbound) {
    cursor.flags.set(cursor_flag::fetch_unbound_columns, fetch_unbound);
    for (a_column_slot& slot : cursor.slots) {
        // Bound columns travel whatever this setting says, so the server need not be told of them
        // again.
        if (slot.bound) continue;
        slot.changed = true;
        cursor.flags.set(cursor_flag::bindings_unsent);
    }
}

worker_result add_get_data_column(a_cursor_state& cursor, uint16_t column, const a_value_type& target) {
    // Needed when no layout was prepared before. The column counts from 1 and must lie within the
    // slots.
    if (cursor.slots.empty() && !i_cs_AllocColumnSlots(cursor)) return worker_result::out_of_memory;

    a_column_slot& slot = cursor.slots[column - 1];
    // A bound column keeps the type of its host variable. Rows are discarded here for a changed
    // type, while a mere gain in length leaves them cached.
    if (!slot.bound && has_values(target) && widen_slot(cursor, slot, target)) i_cs_DiscardPrefetchedRows(cursor);
    if (!cursor.flags.has(cursor_flag::fetch_unbound_columns)) i_cs_MarkColumnsChanged(cursor, true);
    // Tested last, since widening a slot and marking the columns both set this flag. A column that
    // has just begun to travel changes the column count, and fitting the cache then empties it.
    if (cursor.flags.has(cursor_flag::bindings_unsent)) {
        i_cs_EstimateRowSize(cursor);
        fit_cache_to_columns(cursor);
    }
    return worker_result::ok;
}

// A failed put frees the slots, so each loop over them looks at their number afresh.

void i_cs_PutColumnBindings(ItemWriter& out, a_cursor_state& cursor, a_bind_list* list) {
    put_bindings_head(out, cursor);
    for (size_t index = 0; index < cursor.slots.size(); ++index) {
        // Copied, because the first put below may free the slots while their data is still needed
        // for the second.
        const a_column_slot slot = cursor.slots[index];
        cursor.slots[index].changed = false;
        // An unmarked slot is sent all the same if its item was stamped after the bindings were
        // last written.
        if (!slot.changed && (slot.item == nullptr || slot.item->stamp <= cursor.bind_stamp)) continue;
        out.put(item_tag::column_binding, static_cast<uint16_t>(index));
        // A column that does not travel is described by an empty type, which replaces what the
        // server held for it.
        i_cs_PutDescriptor(out, slot.travels() ? slot.binding : a_value_type{});
    }
    const auto described = static_cast<uint16_t>(cursor.slots.size());
    // Withdraws bindings the server still has from a longer layout: if 6 slots were described
    // before and 5 are now, index 5 is sent without a type.
    for (uint16_t index = described; index < cursor.described_slot_count; ++index) put_no_binding(out, index);
    out.put(item_tag::end);

    cursor.described_slot_count = described;
    if (list != nullptr) bind_list_stamp(cursor.bind_stamp, *list);
    cursor.flags.clear(cursor_flag::bindings_unsent);
}

void i_cs_PutNoColumnBindings(ItemWriter& out, a_cursor_state& cursor) {
    put_bindings_head(out, cursor);
    for (size_t index = 0; index < cursor.slots.size(); ++index) put_no_binding(out, static_cast<uint16_t>(index));
    out.put(item_tag::end);
    // The server now holds no bindings for these slots, so the next full description must not
    // leave any of them out as unchanged.
    forget_sent_bindings(cursor);
}

void forget_sent_bindings(a_cursor_state& cursor) {
    for (a_column_slot& slot : cursor.slots) slot.changed = true;
    // Without this, items would still pass as sent by their stamps.
    bind_list_clear_stamp(cursor.bind_stamp);
    cursor.flags.set(cursor_flag::bindings_unsent);
}

}  // namespace qv
