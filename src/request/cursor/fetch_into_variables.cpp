#include <algorithm>

#include "request/cursor/cached_rows.h"
#include "request/cursor/column_slots.h"
#include "request/cursor/fetch_steps.h"
#include "request/cursor/prefetch.h"
#include "request/cursor/reply_rows.h"
#include "request/cursor/row_in_place.h"
#include "request/frame.h"

namespace qv {
namespace {

enum class row_source : bool { fetch_reply, prefetch_reply };

// Whether the first cached row, which arrived for other variables, has all that these would get from the server.
bool cached_row_suits(const a_cursor_state& cursor, const a_bind_list& list) {
    if (list.count() != cursor.slot_count || list.count() != cursor.slots.size()) return false;
    uint32_t column = 0;
    for (const a_bind_item& item : list) {
        const a_column_slot& slot = cursor.slots[column++];
        if (!has_host_variable(item)) continue;
        const CachedValue* value = prefetch_column_get(cursor, column);
        if (value == nullptr || !i_cs_SlotMatchesItem(slot, item)) return false;
        if (value->was_cut() && slot.binding.length < item.length) return false;
    }
    return true;
}

worker_result i_cs_NullRemainingRows(a_request_status& status, const a_bind_list& list, uint16_t from, uint16_t to) {
    for (const a_bind_item& item : list) {
        for (uint16_t row = from; row < to; ++row) {
            int32_t* indicator = item.row(row).indicator;
            if (indicator == nullptr) return record_error(status, sqlcode::no_indicator);
            *indicator = indicator_null;
        }
    }
    return worker_result::ok;
}

// One fetch into host variables. Its rows come from the cache first, then from the outstanding prefetch reply, and only
// the rest from the server.
class Delivery {
public:
    Delivery(c_client_connection& connection, a_request_status& status, a_fetch_request& request)
        : connection_{connection},
          status_{status},
          request_{request},
          cursor_{request.cursor},
          list_{*request.list},
          binding_changed_{bind_list_changed_since(cursor_.bind_stamp, list_)},
          delta_at_start_{cursor_.position_delta},
          offset_{request.offset} {}

    worker_result run();

private:
    [[nodiscard]] bool satisfied() const { return taken_ == request_.rows; }
    [[nodiscard]] uint16_t next_array_row() const { return request_.first_array_row + taken_; }
    [[nodiscard]] bool stops_at(worker_result result) const {
        return !succeeded(result) || satisfied() || cursor_.flags.has(cursor_flag::end_seen);
    }

    void pass_rows(int32_t rows);
    // `code` is the row's own status, which the request's status may not show when something more severe came first.
    worker_result take_row(worker_result result, sqlcode code);

    bool i_cs_CacheServesFetch();
    worker_result i_cs_FetchFromCache();
    worker_result fetch_from_prefetch_reply();
    worker_result fetch_from_server(bool cache_bypassed);
    worker_result step_back(uint16_t rows);
    worker_result move_back(uint16_t rows);

    worker_result i_cs_ReadFetchedRows(row_source source);
    worker_result skip_to_offset();
    worker_result read_row_through_cache(row_source source);
    bool take_rows_in_place(row_source source, const RowsInPlace& in_place);
    worker_result read_row_into_variables(row_source source);

    worker_result i_cs_AfterFetch(worker_result result);
    worker_result conclude(worker_result result);

    c_client_connection& connection_;
    a_request_status& status_;
    a_fetch_request& request_;
    a_cursor_state& cursor_;
    a_bind_list& list_;
    const bool binding_changed_;
    const uint16_t delta_at_start_;

    // Of the next row to deliver, from where the cursor now stands.
    int32_t offset_;
    uint16_t taken_ = 0;
    // The last row taken said that there is none, or that it is not to be had. Only such a row, and not a status that
    // the reply gives for no row of its own, is no row stored.
    bool last_absent_ = false;
    // A row taken had a warning of its own, after which the fetch takes no more rows from the cache.
    bool row_warned_ = false;
    bool warned_ = false;
    // The rows of the fetch's reply that came behind one that failed here, which the server has passed.
    uint16_t passed_by_server_ = 0;
    // The row of a reply that was read last.
    a_reply_row row_;
};

worker_result Delivery::run() {
    const bool cache_bypassed = bypasses_cache(connection_, request_) || request_.refuses_prefetch();
    worker_result result = cache_bypassed ? abandon_prefetched_rows(connection_, status_, cursor_) : worker_result::ok;
    if (result != worker_result::ok) return result;
    if (request_.rows > 1 && cursor_.flags.has(cursor_flag::fetch_unbound_columns))
        i_cs_MarkColumnsChanged(cursor_, false);

    result = i_cs_FetchFromCache();
    if (stops_at(result) || row_warned_) return i_cs_AfterFetch(result);

    result = binding_changed_ ? abandon_prefetched_rows(connection_, status_, cursor_) : fetch_from_prefetch_reply();
    if (stops_at(result)) return i_cs_AfterFetch(result);
    if (!cursor_.flags.has(cursor_flag::prefetch_hit_end)) return fetch_from_server(cache_bypassed);

    // The fetch runs into the end that the prefetch found, and stands behind the last row, as it would had the
    // server said so in a row.
    cursor_.flags.clear(cursor_flag::prefetch_hit_end);
    cursor_.flags.set(cursor_flag::end_seen);
    pass_rows(1);
    return i_cs_AfterFetch(result);
}

void Delivery::pass_rows(int32_t rows) {
    cursor_.advance(rows);
    offset_ -= rows;
}

worker_result Delivery::take_row(worker_result result, sqlcode code) {
    ++taken_;
    offset_ = 1;
    last_absent_ = is_absent_row(code);
    row_warned_ = row_warned_ || code == sqlcode::row_warning;
    warned_ = warned_ || result == worker_result::warning;
    return result;
}

// Drops the cached rows before the one wanted, and says whether that one is there and will do.
bool Delivery::i_cs_CacheServesFetch() {
    if (cached_row_count(cursor_) == 0) return false;
    if (cursor_.keeps_current_row && offset_ > 0) cursor_.cache->drop_first();
    while (offset_ > 1 && cursor_.cache->drop_first()) pass_rows(1);
    return cached_row_count(cursor_) > 0 && (!binding_changed_ || cached_row_suits(cursor_, list_));
}

worker_result Delivery::i_cs_FetchFromCache() {
    worker_result result = worker_result::ok;
    while (succeeded(result) && !satisfied() && !row_warned_) {
        if (!i_cs_CacheServesFetch())
            return cached_row_count(cursor_) > 0 ? abandon_prefetched_rows(connection_, status_, cursor_) : result;
        cursor_.advance(offset_);
        const sqlcode code = cursor_.cache->first_row().status.code;
        result = take_row(prefetch_deliver(connection_, status_, cursor_, list_, next_array_row()), code);
        if (!cursor_.keeps_current_row) cursor_.cache->drop_first();
    }
    return result;
}

worker_result Delivery::fetch_from_prefetch_reply() {
    i_cs_RefreshSlotBindings(cursor_, list_);
    if (connection_.prefetch_owner != &cursor_) return worker_result::ok;

    worker_result result = skip_to_offset();
    if (result == worker_result::ok && !row_.rows_ended) result = i_cs_ReadFetchedRows(row_source::prefetch_reply);
    if (!in_step(result) || !row_.rows_ended) return result;
    i_cs_SetPrefetchCursor(connection_, nullptr);
    return i_cs_MergeResult(result, i_cs_CompletePrefetch(connection_, status_, cursor_));
}

worker_result Delivery::fetch_from_server(bool cache_bypassed) {
    worker_result result = i_cs_BeginRequest(connection_, status_);
    if (result != worker_result::ok) return result;
    request_.offset = offset_;
    if (taken_ > 0) request_.mode.set(fetch_mode::continued);

    ItemWriter out{connection_, status_};
    put_changed_bindings(out, cursor_, list_);
    // A fetch that has stored rows stands on the last of them, and one that has not where it stood before.
    const uint16_t stands_at = taken_ > 0 ? cursor_.position_delta : delta_at_start_;
    const uint16_t asked = request_.rows - taken_;
    result = send_fetch(out, request_, asked, read_ahead::if_worthwhile, stands_at);
    if (result != worker_result::ok) return result;
    const uint16_t taken_before = taken_;

    row_ = {};
    result = i_cs_ReadFetchedRows(row_source::fetch_reply);
    if (in_step(result) && !row_.rows_ended) {
        result = i_cs_MergeResult(result, result == worker_result::error
                                              ? skip_remaining_rows(connection_, status_, &passed_by_server_)
                                              : i_cs_ExpectItem(connection_, status_, item_tag::end));
    }
    if (in_step(result)) result = finish_fetch_reply(connection_, status_, request_, result);
    if (succeeded(result) && !cache_bypassed) cursor_.flags.set(cursor_flag::prefetch_allowed);
    // The server moved over no more rows than it was asked for, and the end of them.
    const int32_t most_passed = asked - (taken_ - taken_before) + 1;
    const auto passed = static_cast<uint16_t>(std::min<int32_t>(passed_by_server_, most_passed));
    if (in_step(result) && passed > 0) result = i_cs_MergeResult(result, step_back(passed));
    return conclude(result);
}

// The fetch ends on the row that failed, and the next one begins behind it. The server, which has sent the rows behind
// it, is taken back to that row, as a fetch without variables would take it. A cursor that only moves forward cannot
// be taken back; those rows are lost to it.
worker_result Delivery::step_back(uint16_t rows) {
    if (cursor_.open_flags.has(open_flag::forward_only) || !cursor_.is_open()) return worker_result::ok;
    worker_result result = move_back(rows);
    // A cancel that threw the move away left the server where it was, so the move is made again. The fetch is reported
    // as cancelled all the same, as any request that a cancel reached.
    if (result == worker_result::cancelled && connection_.connected() &&
        SQLPresRequestDiscarded(connection_.stream())) {
        const worker_result again = move_back(rows);
        if (!in_step(again) && again != worker_result::cancelled) return again;
    }
    return in_step(result) ? worker_result::ok : result;
}

// The move's outcome is its own, but for a failure that ends the request.
worker_result Delivery::move_back(uint16_t rows) {
    a_fetch_request back{.cursor = cursor_, .offset = -static_cast<int32_t>(rows)};
    a_request_status moved{connection_.client};
    const worker_result result = i_cs_FetchMultiRow(connection_, moved, back);
    request_.accumulated += back.accumulated;
    status_.deferred_drop = status_.deferred_drop || moved.deferred_drop;
    if (!in_step(result) && result != worker_result::cancelled) request_status_take(status_, moved);
    return result;
}

worker_result Delivery::skip_to_offset() {
    while (offset_ > 1) {
        const worker_result result = i_cs_SkipReplyRow(connection_, status_, row_);
        if (result != worker_result::ok || !row_.present) return result;
        pass_rows(1);
        if (row_.status.code == sqlcode::not_found) {
            cursor_.flags.set(cursor_flag::end_seen);
            return prefetch_row_status_record(row_.status, status_);
        }
    }
    return worker_result::ok;
}

worker_result Delivery::i_cs_ReadFetchedRows(row_source source) {
    if (cursor_.flags.has(cursor_flag::single_row_cache) && !cursor_.cache) {
        const bool prefetches = cursor_.rows_requested > 0 && !cursor_.flags.has(cursor_flag::prefetch_disabled);
        prefetch_cache_resize(cursor_, prefetches ? cursor_.rows_requested : 1, cursor_.cached_column_count);
    }
    cursor_.keeps_current_row = request_.rows == 1 && cursor_.flags.has(cursor_flag::single_row_cache) && cursor_.cache;
    if (cursor_.keeps_current_row) return read_row_through_cache(source);

    cursor_.flags.clear(cursor_flag::single_row_cache);
    // The slots stay as they are while the rows are read.
    const RowsInPlace in_place{connection_, cursor_};
    worker_result result = worker_result::ok;
    while (succeeded(result) && !satisfied() && !row_.rows_ended) {
        if (!take_rows_in_place(source, in_place)) result = read_row_into_variables(source);
    }
    return result;
}

// Takes the rows that lie whole in the packet and need no call a value, one after the other, and counts them as
// read_row_into_variables counts each of them. False when the next row is not one of them.
bool Delivery::take_rows_in_place(row_source source, const RowsInPlace& in_place) {
    const uint16_t rows =
        in_place.take_rows(connection_, next_array_row(), static_cast<uint16_t>(request_.rows - taken_), row_);
    if (rows == 0) return false;
    // As take_row leaves it after each of them.
    taken_ = static_cast<uint16_t>(taken_ + rows);
    offset_ = 1;
    last_absent_ = false;
    i_cs_FreeSavedStatus(cursor_);
    if (source == row_source::prefetch_reply) {
        cursor_.advance(rows);
        cursor_.rows_received = static_cast<uint16_t>(cursor_.rows_received + rows);
    }
    return true;
}

worker_result Delivery::read_row_through_cache(row_source source) {
    const worker_result result = prefetch_fill(connection_, status_, cursor_, row_);
    if (result != worker_result::ok || !row_.present) return result;
    if (row_.kept) {
        if (source == row_source::prefetch_reply) cursor_.advance(1);
        return take_row(prefetch_deliver(connection_, status_, cursor_, list_, next_array_row()), row_.status.code);
    }
    // A prefetched row is asked for again. The answer to the fetch itself is final, and its memory is never refused.
    if (source == row_source::prefetch_reply) return worker_result::ok;
    if (row_.complete) return i_cs_FailConnection(connection_, status_);
    return take_row(prefetch_row_status_record(row_.status, status_), row_.status.code);
}

worker_result Delivery::read_row_into_variables(row_source source) {
    const worker_result values = i_cs_ReadRowIntoHost(connection_, status_, cursor_, next_array_row(), row_);
    if (!in_step(values) || !row_.present) return values;

    const sqlcode code = row_.status.code;
    const bool broken_off = !row_.complete && !is_absent_row(code);
    if (broken_off && source == row_source::prefetch_reply) {
        // The server tells what is wrong with the row when it is asked for it.
        return i_cs_MergeResult(values, abandon_remaining_rows(connection_, status_, cursor_, row_));
    }
    const worker_result result = code == sqlcode::ok ? values : prefetch_row_status_record(row_.status, status_);
    const bool failed = row_.complete && is_error(code) && code != sqlcode::row_unavailable;
    if (!failed) {
        take_row(result, code);
        i_cs_FreeSavedStatus(cursor_);
        if (source == row_source::prefetch_reply) {
            cursor_.advance(1);
            ++cursor_.rows_received;
        }
    }
    if (failed || broken_off)
        return i_cs_MergeResult(result, abandon_remaining_rows(connection_, status_, cursor_, row_));
    if (code != sqlcode::row_unavailable || std::exchange(row_.rows_ended, true)) return result;

    // Only this row has failed; those behind it wait for the next fetch.
    return i_cs_MergeResult(result, cache_remaining_rows(connection_, status_, cursor_));
}

// The end of a fetch that did not go to the server.
worker_result Delivery::i_cs_AfterFetch(worker_result result) {
    if (!in_step(result)) return result;
    if (cursor_.flags.has(cursor_flag::end_seen)) {
        if (taken_ == 0) {
            request_.detail = static_cast<uint32_t>(offset_);
            if (result == worker_result::ok) result = record_warning(status_, sqlcode::not_found);
        }
    } else if (result != worker_result::error) {
        bool sent = false;
        const worker_result asked = i_cs_Prefetch(connection_, status_, request_, sent);
        if (asked != worker_result::ok) return asked;
    }
    return conclude(result);
}

worker_result Delivery::conclude(worker_result result) {
    const uint16_t delivered = taken_ > 0 && last_absent_ ? taken_ - 1 : taken_;
    request_.rows_delivered = delivered;
    if (!in_step(result)) return result;
    if (delivered > 0 && delivered < request_.rows) {
        const uint16_t first = request_.first_array_row;
        result =
            i_cs_MergeResult(result, i_cs_NullRemainingRows(status_, list_, first + delivered, first + request_.rows));
    }
    return result == worker_result::ok && warned_ ? worker_result::warning : result;
}

}  // namespace

worker_result fetch_into_variables(c_client_connection& connection, a_request_status& status,
                                   a_fetch_request& request) {
    return Delivery{connection, status, request}.run();
}

}  // namespace qv
