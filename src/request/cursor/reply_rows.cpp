#include "request/cursor/reply_rows.h"

#include <cstring>
#include <utility>

#include "request/cursor/cached_rows.h"
#include "request/cursor/column_slots.h"
#include "request/error_table.h"
#include "request/reply.h"
#include "request/row_reader.h"
#include "request/value_reader.h"

namespace qv {
namespace {

// `item` is the one that must end the row.
worker_result read_row_end(c_client_connection& connection, a_request_status& status, a_cursor_state& cursor,
                           const a_item& item, a_reply_row& row) {
    if (item.tag != item_tag::end_of_row) return i_cs_ProtocolErrorP(connection);
    if (!row_has_status(item)) return worker_result::ok;
    a_status_codes codes;
    const worker_result result = i_cs_ReadRowStatus(connection, status, codes, status_detail::code_and_state);
    if (result != worker_result::ok) return result;
    row.status = {.code = codes.code, .state = codes.state};

    if (row.status.code == sqlcode::not_found) cursor.flags.set(cursor_flag::end_seen);
    if (row.complete || !is_absent_row(row.status.code)) return worker_result::ok;
    row.rows_ended = true;
    return i_cs_ExpectItem(connection, status, item_tag::end);
}

// `take_value` gets each slot that travels and its value, whose header has been read and checked against the binding.
// A row that ends before its last value with a status that neither fails it nor says that it is not there lacks the
// values that did not come, as values without data: `take_missing` gets each of their slots, and the row is whole.
template <class TakeValue, class TakeMissing>
worker_result read_row(c_client_connection& connection, a_request_status& status, a_cursor_state& cursor,
                       a_reply_row& row, TakeValue take_value, TakeMissing take_missing) {
    row = {};
    a_value_item value;
    worker_result step = i_cs_ReceiveItem(connection, status, value.item);
    if (step != worker_result::ok) return step;
    row.rows_ended = value.item.tag == item_tag::end;
    if (row.rows_ended) return worker_result::ok;

    row.present = true;
    worker_result values = worker_result::ok;
    uint16_t taken = 0;
    for (const a_column_slot& slot : cursor.slots) {
        if (value.item.tag == item_tag::end_of_row) break;
        if (!slot.travels()) continue;
        value.destination = slot.binding;
        step = i_cs_ReadValueHeader(connection, status, value);
        if (step == worker_result::ok) step = take_value(slot, value);
        if (!in_step(step)) return step;
        if (step != worker_result::ok) values = i_cs_MergeResult(values, step);
        ++taken;

        value = {};
        step = i_cs_ReceiveItem(connection, status, value.item);
        if (step != worker_result::ok) return step;
    }
    row.complete = taken == cursor.cached_column_count;
    step = read_row_end(connection, status, cursor, value.item, row);
    if (step != worker_result::ok) return step;
    if (row.complete || !is_stored_row(row.status.code)) return values;
    uint16_t reached = 0;
    for (const a_column_slot& slot : cursor.slots) {
        if (slot.travels() && reached++ >= taken) values = i_cs_MergeResult(values, take_missing(slot));
    }
    row.complete = true;
    return values;
}

worker_result drop_value(c_client_connection& connection, a_request_status& status, const a_value_item& value) {
    return value.is_null() || value.is_missing() ? worker_result::ok : i_cs_FinishValue(connection, status, value);
}

// Null when the budget refuses.
uint8_t* reserve_cell(CachedValue& cell, const a_value_item& value, PrefetchBudget& budget, charge_mode mode) {
    if (value.destination.type != wire_type::timestamp_record)
        return cell.reserve(value.length, value.full_length, budget, mode);
    uint8_t* record = cell.reserve(timestamp_record_size, timestamp_record_size, budget, mode);
    // The record's padding does not travel, and would hand out whatever the heap held.
    if (record != nullptr) std::memset(record, 0, timestamp_record_size);
    return record;
}

// Takes the values of one row into the cache for as long as there is room for them.
class RowFiller {
public:
    // A row that the application has asked for is never refused memory.
    RowFiller(c_client_connection& connection, a_request_status& status, a_cursor_state& cursor, bool asked_for = false)
        : connection_{connection},
          status_{status},
          cursor_{cursor},
          has_room_{cursor.cache && cursor.cache->free_rows() > 0 &&
                    cursor.cache->columns() == cursor.cached_column_count},
          mode_{asked_for || is_asked_for(cursor) ? charge_mode::forced : charge_mode::refusable} {}

    [[nodiscard]] bool has_room() const { return has_room_; }

    worker_result take(uint16_t cache_column, const a_value_item& value) {
        if (!has_room_) return drop_value(connection_, status_, value);
        CachedValue& cell = cursor_.cache->incoming_row().values[cache_column];
        if (value.is_null() || value.is_missing()) {
            cell.mark(value.is_null() ? cell_flag::null : cell_flag::no_value);
            return worker_result::ok;
        }
        uint8_t* place = reserve_cell(cell, value, budget_of(cursor_), mode_);
        has_room_ = place != nullptr;
        if (!has_room_) return drop_value(connection_, status_, value);
        if (value.extent().pad) cell.mark(cell_flag::blank_padded);
        return i_cs_GetValue(connection_, status_, value, place);
    }

    worker_result take_missing(uint16_t cache_column) {
        if (has_room_) cursor_.cache->incoming_row().values[cache_column].mark(cell_flag::no_value);
        return worker_result::ok;
    }

private:
    // The row answers the application's own fetch, and is not one that was sent ahead.
    static bool is_asked_for(const a_cursor_state& cursor) {
        return cursor.flags.has(cursor_flag::single_row_cache) && cursor.position_delta == 0 &&
               cached_row_count(cursor) == 0;
    }

    c_client_connection& connection_;
    a_request_status& status_;
    a_cursor_state& cursor_;
    bool has_room_;
    charge_mode mode_;
};

}  // namespace

worker_result i_cs_ReadRowIntoHost(c_client_connection& connection, a_request_status& status, a_cursor_state& cursor,
                                   uint16_t array_row, a_reply_row& row) {
    const auto has_variable = [array_row](const a_column_slot& slot) {
        return slot.item != nullptr && slot.item->row(array_row).data != nullptr;
    };
    return read_row(
        connection, status, cursor, row,
        [&](const a_column_slot& slot, const a_value_item& value) {
            if (!has_variable(slot)) return drop_value(connection, status, value);
            return deliver_value(connection, status, value, slot.item->row(array_row));
        },
        [&](const a_column_slot& slot) {
            return has_variable(slot) ? deliver_no_data(status, slot.item->row(array_row)) : worker_result::ok;
        });
}

worker_result prefetch_fill(c_client_connection& connection, a_request_status& status, a_cursor_state& cursor,
                            a_reply_row& row) {
    RowFiller filler{connection, status, cursor};
    const worker_result result = read_row(
        connection, status, cursor, row,
        [&](const a_column_slot& slot, const a_value_item& value) {
            return filler.take(slot.cache_column.value_or(0), value);
        },
        [&](const a_column_slot& slot) { return filler.take_missing(slot.cache_column.value_or(0)); });
    if (in_step(result) && !row.present) return worker_result::ok;

    row.kept = in_step(result) && filler.has_room() && (row.complete || is_absent_row(row.status.code));
    if (row.kept) {
        if (row.complete) {
            ++cursor.rows_received;
        } else {
            cursor.cache->release_incoming();
        }
        cursor.cache->incoming_row().status = row.status;
        cursor.cache->append_incoming();
        return worker_result::ok;
    }
    if (cursor.cache && cursor.cache->free_rows() > 0) cursor.cache->release_incoming();
    // The end of the result counts as seen only when a fetch can get as far as that.
    cursor.flags.clear(cursor_flag::end_seen);
    return in_step(result) ? abandon_remaining_rows(connection, status, cursor, row) : result;
}

worker_result cache_remaining_rows(c_client_connection& connection, a_request_status& status, a_cursor_state& cursor) {
    worker_result result = worker_result::ok;
    for (a_reply_row row; result == worker_result::ok && !row.rows_ended;)
        result = prefetch_fill(connection, status, cursor, row);
    return result;
}

worker_result keep_passed_rows(c_client_connection& connection, a_request_status& status, a_cursor_state& cursor,
                               uint16_t most) {
    // They come first, before the current row kept for get data too, which is the one on which the fetch has failed.
    if (cursor.cache) cursor.cache->drop_rows_fetched_ahead();
    cursor.keeps_current_row = false;
    a_reply_row row;
    for (uint16_t kept = 0;; ++kept) {
        if (kept == most) return i_cs_ExpectItem(connection, status, item_tag::end);
        if (!room_for_passed_row(cursor)) return i_cs_FailConnection(connection, status);
        RowFiller filler{connection, status, cursor, true};
        worker_result read = read_row(
            connection, status, cursor, row,
            [&](const a_column_slot& slot, const a_value_item& value) {
                return filler.take(slot.cache_column.value_or(0), value);
            },
            [&](const a_column_slot& slot) { return filler.take_missing(slot.cache_column.value_or(0)); });
        if (in_step(read) && !row.present) return worker_result::ok;
        if (in_step(read) && !filler.has_room()) read = i_cs_FailConnection(connection, status);
        // A connection that failed on the way has taken the cache with it.
        if (cursor.cache && (!in_step(read) || !row.complete)) cursor.cache->release_incoming();
        if (!in_step(read)) return read;
        cursor.cache->incoming_row().status = row.status;
        cursor.cache->append_incoming(true);
        if (row.rows_ended) return worker_result::ok;
    }
}

void keep_passed_end(a_cursor_state& cursor) {
    if (!room_for_passed_row(cursor)) return;
    cursor.cache->incoming_row().status = {.code = sqlcode::not_found, .state = sqlstate_of(sqlcode::not_found)};
    cursor.cache->append_incoming(true);
    cursor.flags.set(cursor_flag::end_seen);
}

worker_result i_cs_SkipReplyRow(c_client_connection& connection, a_request_status& status, a_reply_row& row) {
    // The row's status is read into `status`, where an earlier warning or error would outweigh it; so it is read on a
    // status cleared for it, taken from there, and what was recorded before is put back and merged with it.
    const a_status_codes recorded_before = status;
    status.overwrite_codes({});
    worker_result result = worker_result::ok;
    row_item met = row_item::value;
    while (result == worker_result::ok && met == row_item::value)
        result = i_cs_FinishRows(connection, status, met, row_status::record);
    const a_status_codes recorded = status;
    status.overwrite_codes(recorded_before);
    if (!in_step(result)) {
        (void)request_status_set_codes(status, recorded);
        return result;
    }

    row = {};
    row.present = met == row_item::end_of_row;
    row.rows_ended = !row.present;
    if (result != worker_result::ok) row.status = {.code = recorded.code, .state = recorded.state};
    return worker_result::ok;
}

worker_result skip_remaining_rows(c_client_connection& connection, a_request_status& status, uint16_t* rows) {
    worker_result result = worker_result::ok;
    for (row_item met = row_item::value; result == worker_result::ok && met != row_item::end_of_values;) {
        result = i_cs_FinishRows(connection, status, met, row_status::skip);
        if (rows != nullptr && result == worker_result::ok && met == row_item::end_of_row && *rows < UINT16_MAX)
            ++*rows;
    }
    return result;
}

worker_result abandon_remaining_rows(c_client_connection& connection, a_request_status& status, a_cursor_state& cursor,
                                     a_reply_row& row) {
    cursor.flags.set(cursor_flag::prefetch_cut_short);
    cursor.flags.clear(cursor_flag::prefetch_allowed);
    return std::exchange(row.rows_ended, true) ? worker_result::ok : skip_remaining_rows(connection, status);
}

}  // namespace qv
