// Which columns of a cursor travel in its rows, and in which types. The client keeps a slot for each column and tells
// the server of the slots that changed, ahead of the next fetch.
#pragma once

#include <cstdint>
#include <optional>

#include "request/bind_list.h"
#include "request/cursor/cursor_state.h"
#include "request/item_writer.h"

namespace qv {

struct a_column_slot {
    [[nodiscard]] bool travels() const { return cache_column.has_value(); }

    // The type in which the column arrives. Its length is the bound length: the most that the server may send.
    a_value_type binding;
    // Of the variable that last received the column. Unlike the bound length, it is kept while the column does not
    // travel.
    uint32_t variable_length = 0;
    // The column's place in a cached row.
    std::optional<uint16_t> cache_column;
    // The server has yet to hear of this binding.
    bool changed = true;
    // The last layout found a host variable for the column.
    bool bound = false;
    // Whether the column's description makes it worth caching without a host variable; decided once.
    std::optional<bool> worth_caching;
    // Supplies the host variable during a fetch; may be null.
    const a_bind_item* item = nullptr;
};

[[nodiscard]] inline bool has_host_variable(const a_bind_item& item) {
    return item.first_row.data != nullptr;
}

// Whether a value that arrived for the slot can be handed to a variable of this type, lengths aside.
[[nodiscard]] bool i_cs_SlotMatchesItem(const a_column_slot& slot, const a_value_type& type);

// One slot for each of the cursor's slot count, none of them travelling. False without memory.
[[nodiscard]] bool i_cs_AllocColumnSlots(a_cursor_state& cursor);

// Rebuilds the slots from the host variables of a fetch, and fits the cache, which must be empty, to the new rows.
[[nodiscard]] worker_result i_cs_PrepareRowLayout(a_request_status& status, a_cursor_state& cursor, a_bind_list& list);

// Points the slots at the items again, after the list or a fetch without host variables made that necessary.
void i_cs_RefreshSlotBindings(a_cursor_state& cursor, a_bind_list& list);
void detach_slots(a_cursor_state& cursor);

// Decides whether the columns without host variables are to travel, from the next layout on.
void i_cs_MarkColumnsChanged(a_cursor_state& cursor, bool fetch_unbound);

// Makes a column without a host variable travel in the type that get data asked for. Columns count from 1.
[[nodiscard]] worker_result add_get_data_column(a_cursor_state& cursor, uint16_t column, const a_value_type& target);

// Describes the slots that changed. The list is null for a fetch without host variables.
void i_cs_PutColumnBindings(ItemWriter& out, a_cursor_state& cursor, a_bind_list* list);

// Stops all columns from travelling, for one fetch.
void i_cs_PutNoColumnBindings(ItemWriter& out, a_cursor_state& cursor);

// Makes the next fetch describe every slot, because what the server holds may differ from all of them.
void forget_sent_bindings(a_cursor_state& cursor);

}  // namespace qv
