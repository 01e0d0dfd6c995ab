#include <algorithm>
#include <utility>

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

// Whether the first cached row, which arrived for other variables, has all that these would get from the server. A
// value that was cut for a shorter variable does only if it cannot be had again.
bool cached_row_suits(const a_cursor_state& cursor, const a_bind_list& list, bool to_be_had_again) {
    if (list.count() != cursor.slot_count || list.count() != cursor.slots.size()) return false;
    uint32_t column = 0;
    for (const a_bind_item& item : list) {
        const a_column_slot& slot = cursor.slots[column++];
        if (!has_host_variable(item)) continue;
        const CachedValue* value = prefetch_column_get(cursor, column);
        if (value == nullptr || !i_cs_SlotMatchesItem(slot, item)) return false;
        if (value->was_cut() && slot.binding.length < item.length && to_be_had_again) return false;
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

// Where the server went in its reply to a fetch behind the row on which the fetch ended: over the rows that it sent
// behind that row and over the end of the rows, whether the end came as a row or in the reply's tail.
struct a_reply_overrun {
    // The most places that the server can have gone over: no more than the fetch asked for, and the end.
    [[nodiscard]] uint16_t most() const { return static_cast<uint16_t>(std::max(int32_t{asked} - reached + 1, 0)); }

    [[nodiscard]] uint16_t places() const {
        if (!ended_early) return 0;
        const int32_t went = rows_behind + (tail_ends && !ends_in_a_row ? 1 : 0);
        return static_cast<uint16_t>(std::min<int32_t>(went, most()));
    }

    // The fetch ended on a row before the end of the reply's rows.
    bool ended_early = false;
    uint16_t asked = 0;
    // The rows of the reply up to the one on which the fetch ended, that one too.
    uint16_t reached = 0;
    uint16_t rows_behind = 0;
    bool ends_in_a_row = false;
    bool tail_ends = false;
};

// One fetch into host variables. Its rows come from the cache first, then from the outstanding prefetch reply, and only
// the rest from the server.
//
// A fetch ends on a row that fails, the cursor standing on it, and stores and counts it only when it failed here: a row
// whose own status is an error, or that says it is not to be had or that the rows have ended, gives no values. When a
// reply to the fetch itself brought rows behind that row, the server has passed them: a cursor that may move back takes
// the server back to that row, and one that only moves forward keeps them, to be taken first by the next fetches.
// Only the rows of the prefetch replies, which the server has not passed, stay behind a row that is not to be had.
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
    [[nodiscard]] bool takes_more(worker_result result) const { return succeeded(result) && !satisfied() && !ended_; }
    [[nodiscard]] bool stops_at(worker_result result) const {
        return !takes_more(result) || cursor_.flags.has(cursor_flag::end_seen);
    }
    // Whether the rows behind the row on which the fetch ended are kept rather than the server taken back: on a cursor
    // that cannot be taken back.
    [[nodiscard]] bool keeps_rows_behind() const { return cursor_.open_flags.has(open_flag::forward_only); }

    worker_result deliver();
    void pass_rows(int32_t rows);
    // The cursor has moved onto a row. `code` is the row's own status, which the request's status may not show when
    // something more severe came first.
    worker_result take_row(worker_result result, sqlcode code, bool whole = true);

    bool i_cs_CacheServesFetch();
    worker_result i_cs_FetchFromCache();
    worker_result fetch_from_prefetch_reply();
    worker_result fetch_from_server(bool cache_bypassed);
    worker_result read_fetch_reply();
    worker_result leave_rows_behind();
    worker_result take_server_back(uint16_t places);
    worker_result send_move_back(uint16_t places);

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
    // The rows stored, each whole in its row of the array.
    uint16_t taken_ = 0;
    // The fetch has moved onto a row that it did not store, on which it ends.
    bool ended_ = false;
    // A row taken had a warning of its own, after which the fetch takes no more rows from the cache.
    bool row_warned_ = false;
    bool warned_ = false;
    // The fetch's own request has left for the server.
    bool request_left_ = false;
    a_reply_overrun overrun_;
    // The row of a reply that was read last.
    a_reply_row row_;
};

worker_result Delivery::run() {
    const worker_result result = deliver();
    request_.rows_delivered = taken_;
    // A cancel that met the fetch before its request left: the rows passed on the way never reached the application,
    // which stands where it stood unless it stored rows.
    if (result == worker_result::cancelled && taken_ == 0 && !request_left_) {
        cursor_.position_delta = delta_at_start_;
        cursor_.flags.set(cursor_flag::position_unreported);
    }
    return result;
}

worker_result Delivery::deliver() {
    const bool cache_bypassed = bypasses_cache(connection_, request_) || request_.refuses_prefetch();
    // The rows that the server has passed stay, and come first.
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

worker_result Delivery::take_row(worker_result result, sqlcode code, bool whole) {
    offset_ = 1;
    if (whole && is_stored_row(code)) {
        ++taken_;
    } else {
        ended_ = true;
    }
    row_warned_ = row_warned_ || code == sqlcode::row_warning;
    warned_ = warned_ || result == worker_result::warning;
    return result;
}

// Drops the cached rows before the one wanted, and says whether that one is there and will do.
bool Delivery::i_cs_CacheServesFetch() {
    if (cached_row_count(cursor_) == 0) return false;
    if (cursor_.keeps_current_row && offset_ > 0) cursor_.cache->drop_first();
    while (offset_ > 1 && move_past_first_cached_row(cursor_)) --offset_;
    const bool to_be_had_again = passed_row_count(cursor_) == 0;
    return cached_row_count(cursor_) > 0 && (!binding_changed_ || cached_row_suits(cursor_, list_, to_be_had_again));
}

worker_result Delivery::i_cs_FetchFromCache() {
    worker_result result = worker_result::ok;
    while (takes_more(result) && !row_warned_) {
        if (!i_cs_CacheServesFetch()) {
            if (cached_row_count(cursor_) == 0) return result;
            if (passed_row_count(cursor_) == 0) return abandon_prefetched_rows(connection_, status_, cursor_);
            // A row that the server has passed cannot be fetched again for these variables: it fails, as one whose
            // values cannot be converted to them, and the cursor stands on it.
            move_past_first_cached_row(cursor_);
            return take_row(record_error(status_, sqlcode::conversion_failed), sqlcode::conversion_failed, false);
        }
        if (passed_row_count(cursor_) == 0) cursor_.advance(offset_);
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
    const uint16_t delta_if_unsent = taken_ > 0 ? cursor_.position_delta : delta_at_start_;
    overrun_.asked = request_.rows - taken_;
    result = send_fetch(out, request_, overrun_.asked, read_ahead::if_worthwhile, delta_if_unsent);
    if (result != worker_result::ok) return result;
    request_left_ = !SQLPresRequestDiscarded(connection_.stream());

    result = read_fetch_reply();
    if (succeeded(result) && !cache_bypassed) cursor_.flags.set(cursor_flag::prefetch_allowed);
    if (in_step(result) && overrun_.places() > 0)
        result = i_cs_MergeResult(result, take_server_back(overrun_.places()));
    return conclude(result);
}

worker_result Delivery::read_fetch_reply() {
    const uint16_t taken_before = taken_;
    row_ = {};
    worker_result result = i_cs_ReadFetchedRows(row_source::fetch_reply);
    overrun_.reached = static_cast<uint16_t>(taken_ - taken_before + (ended_ ? 1 : 0));
    if (in_step(result) && !row_.rows_ended) {
        overrun_.ended_early = ended_ || result == worker_result::error;
        result = i_cs_MergeResult(
            result, overrun_.ended_early ? leave_rows_behind() : i_cs_ExpectItem(connection_, status_, item_tag::end));
    }
    if (!in_step(result)) return result;

    sqlcode tail_code = sqlcode::ok;
    result = finish_fetch_reply(connection_, status_, request_, result, &tail_code);
    overrun_.tail_ends = tail_code == sqlcode::not_found;
    if (!in_step(result) || !overrun_.tail_ends || !keeps_rows_behind()) return result;
    // The end that the tail reports lies behind the rows kept.
    if (overrun_.places() > passed_row_count(cursor_)) keep_passed_end(cursor_);
    return result;
}

// The fetch ended on a row of its own reply, behind which the server sent more. Those rows are read, and kept if they
// are not to be fetched again.
worker_result Delivery::leave_rows_behind() {
    if (keeps_rows_behind()) {
        const worker_result kept = keep_passed_rows(connection_, status_, cursor_, overrun_.most());
        overrun_.rows_behind = passed_row_count(cursor_);
        overrun_.ends_in_a_row =
            overrun_.rows_behind > 0 && cursor_.cache->last_row().status.code == sqlcode::not_found;
        return kept;
    }
    for (a_reply_row row;;) {
        const worker_result skipped = i_cs_SkipReplyRow(connection_, status_, row);
        if (skipped != worker_result::ok || !row.present) return skipped;
        // No more rows than the fetch asked for, and the end.
        if (overrun_.rows_behind == overrun_.most()) return i_cs_ProtocolErrorP(connection_);
        ++overrun_.rows_behind;
        overrun_.ends_in_a_row = row.status.code == sqlcode::not_found;
    }
}

// Decides whether the server is to go back to the row on which the fetch ended: not for a cursor that the reply has
// closed, nor when the rows behind that row were kept. Until the server is back there, nobody may act on the current
// row.
worker_result Delivery::take_server_back(uint16_t places) {
    if (keeps_rows_behind() || !cursor_.is_open()) return worker_result::ok;
    cursor_.server_position_known = false;
    worker_result result = send_move_back(places);
    // A cancel that threw the move away left the server where it was, so the move is made again. The fetch is reported
    // as cancelled all the same, as any request that a cancel reached.
    if (result == worker_result::cancelled && connection_.connected() &&
        SQLPresRequestDiscarded(connection_.stream())) {
        const worker_result again = send_move_back(places);
        if (!in_step(again) && again != worker_result::cancelled) return again;
    }
    return in_step(result) ? worker_result::ok : result;
}

// Sends the move back, a move without variables, on a status of its own: its outcome is its own, but for a failure that
// ends the request. What its reply closed is dropped as after the fetch's own reply.
worker_result Delivery::send_move_back(uint16_t places) {
    a_fetch_request back{.cursor = cursor_, .offset = -static_cast<int32_t>(places)};
    a_request_status moved{connection_.client};
    const worker_result result = i_cs_FetchMultiRow(connection_, moved, back);
    // A server that refuses to move stays where it is, ahead of the application.
    if (result == worker_result::error) cursor_.server_position_known = false;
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
    while (takes_more(result) && !row_.rows_ended) {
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
    return take_row(prefetch_row_status_record(row_.status, status_), row_.status.code, false);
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
    const worker_result result =
        take_row(code == sqlcode::ok ? values : prefetch_row_status_record(row_.status, status_), code, row_.complete);
    // The error that a prefetch reply reported belongs to a row that was not to be had, which this may be.
    const bool failed_by_status = row_.complete && is_error(code) && code != sqlcode::row_unavailable;
    if (!failed_by_status) i_cs_FreeSavedStatus(cursor_);
    if (source == row_source::prefetch_reply) {
        cursor_.advance(1);
        if (!failed_by_status) ++cursor_.rows_received;
        // The rows behind one that failed were fetched ahead, and are asked for again.
        if (ended_ && !row_.rows_ended && !is_absent_row(code))
            return i_cs_MergeResult(result, abandon_remaining_rows(connection_, status_, cursor_, row_));
        // Only this row is not to be had; those behind it wait for the next fetch.
        if (code == sqlcode::row_unavailable && !std::exchange(row_.rows_ended, true))
            return i_cs_MergeResult(result, cache_remaining_rows(connection_, status_, cursor_));
    }
    return result;
}

// The end of a fetch that did not go to the server.
worker_result Delivery::i_cs_AfterFetch(worker_result result) {
    if (!in_step(result)) return result;
    if (cursor_.flags.has(cursor_flag::end_seen)) {
        if (taken_ == 0 && !ended_) {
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
    if (!in_step(result)) return result;
    // The array's other rows have none only when the rows have ended, or one is not to be had; a fetch that failed on a
    // row leaves them as they are.
    const bool failed = result == worker_result::error && status_.code != sqlcode::row_unavailable;
    if (taken_ > 0 && taken_ < request_.rows && !failed) {
        const uint16_t first = request_.first_array_row;
        result =
            i_cs_MergeResult(result, i_cs_NullRemainingRows(status_, list_, first + taken_, first + request_.rows));
    }
    return result == worker_result::ok && warned_ ? worker_result::warning : result;
}

}  // namespace

worker_result fetch_into_variables(c_client_connection& connection, a_request_status& status,
                                   a_fetch_request& request) {
    return Delivery{connection, status, request}.run();
}

}  // namespace qv
