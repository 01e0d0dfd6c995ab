// What the request layer knows of one cursor. Touched only by the thread that runs its connection's request.
#pragma once

#include <cstdint>
#include <memory>

#include "qvlib.h"
#include "utils/flags.h"
#include "utils/try_vector.h"

namespace qv {

class a_bind_list;
class a_prefetch_cache;
class c_client_connection;
struct a_client_state;
struct a_column_slot;
struct a_request_status;

enum class cursor_flag : uint32_t {
    // Get data is in use: a fetch of one row goes through the cache and leaves the row there.
    single_row_cache = 0x1,
    // Small columns travel even without a host variable, so that get data finds them in the cache.
    fetch_unbound_columns = 0x2,
    // Clear while the server's next prefetched row might not follow the last one that we hold.
    prefetch_allowed = 0x4,
    // No more prefetching until the cursor is opened again.
    prefetch_disabled = 0x8,
    // The position delta has grown since the server last heard of it.
    position_unreported = 0x10,
    // The column slots differ from what the server was told.
    bindings_unsent = 0x20,
    // The row that says "not found" has arrived; it may still wait in the cache behind others.
    end_seen = 0x40,
    // The tail of the last prefetch reply said "not found": no row follows those in the cache.
    prefetch_hit_end = 0x80,
    // A row of the last prefetch reply could not be kept, so the rows behind it were dropped.
    prefetch_cut_short = 0x100,
    open = 0x200,
    // The last prefetch brought every row that it asked for.
    prefetch_was_full = 0x400,
    // The slots no longer point at the bind items.
    slots_detached = 0x800,
    row_size_hint_valid = 0x1000,
    // No fetch has been answered since the open.
    first_fetch_pending = 0x2000,
    // No prefetch has completed since the open or resume. Many cursors are closed after a few rows, so until then no
    // cache is made ahead of need.
    first_prefetch_pending = 0x4000,
};

// The open flags on which the client acts. All others pass between the application and the server untouched.
enum class open_flag : uint32_t {
    // A reply may close all cursors of this kind at once, as at the end of a transaction.
    closes_with_transaction = QV_OPEN_CLOSE_WITH_TRANSACTION,
    no_prefetch = QV_OPEN_NO_PREFETCH,
    // Servers before protocol 2.6 understand neither of these two.
    extension_1 = 0x200,
    extension_2 = 0x2000,
    forward_only = QV_OPEN_FORWARD_ONLY,
};

// Lives inside the cursor record. The connection points at it from the open until it is forgotten.
struct a_cursor_state {
    a_cursor_state();
    ~a_cursor_state();
    a_cursor_state(const a_cursor_state&) = delete;
    a_cursor_state& operator=(const a_cursor_state&) = delete;

    [[nodiscard]] bool is_open() const { return flags.has(cursor_flag::open); }

    // Whether the server's cursor stands where the application's does, so that a request on the current row acts on the
    // row that the application got last.
    [[nodiscard]] bool on_server_row() const;

    // Notes a move through rows that the server sent ahead.
    void advance(int32_t rows) {
        if (rows <= 0) return;
        position_delta += static_cast<uint16_t>(rows);
        flags.set(cursor_flag::position_unreported);
    }

    // Copied from the statement's handle when the cursor is declared.
    uint32_t statement_id = 0;
    a_client_state* client = nullptr;

    uint32_t cursor_id = 0;
    Flags<cursor_flag> flags;
    // As the server granted them.
    Flags<open_flag> open_flags;

    // Rows moved through prefetched data since the last fetch request: a running total, which a report leaves as it is.
    uint16_t position_delta = 0;
    // Of the outstanding prefetch, or else of the last one.
    uint16_t rows_requested = 0;
    uint16_t rows_received = 0;

    uint16_t column_count = 0;
    // One more than the columns while the application binds the extra row value.
    uint16_t slot_count = 0;
    uint16_t described_slot_count = 0;
    // The columns that travel in a row.
    uint16_t cached_column_count = 0;
    // Empty until the first layout or get data.
    TryVector<a_column_slot> slots;
    // The generation of the bind list that the server last received as column bindings.
    uint16_t bind_stamp = 0;

    // What one cached row is expected to cost in all, and how much of that lies outside the cache's own block.
    uint32_t row_size_estimate = 0;
    uint32_t out_of_line_bytes = 0;
    // The summed described lengths of the columns; see cursor_flag::row_size_hint_valid.
    uint32_t row_size_hint = 0;
    std::unique_ptr<a_bind_list> describe_list;

    std::unique_ptr<a_prefetch_cache> cache;
    // The first cached row, if there is one, is the current row and not the next: it stays there for get data.
    bool keeps_current_row = false;
    // False from the moment that a request which moves the server's cursor leaves until its reply has been read. A
    // cancel that cuts the reply short leaves it so, since nobody knows then how far the server went.
    bool server_position_known = true;

    // The error of a prefetch reply, kept until a fetch reaches the row that caused it.
    std::unique_ptr<a_request_status> saved_status;
};

// Empties the cache of the rows fetched ahead, which also suspends prefetching, and forgets where the result ends
// unless the rows that the server has passed, which stay, end it.
void i_cs_DiscardPrefetchedRows(a_cursor_state& cursor);

// Frees the cache, the slots and the saved status, and hands the describe list back to the connection.
void i_cs_ReleaseCursorResources(c_client_connection& connection, a_cursor_state& cursor);

void i_cs_FreeSavedStatus(a_cursor_state& cursor);

}  // namespace qv
