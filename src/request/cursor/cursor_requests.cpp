#include "request/cursor/cursor_requests.h"

#include "request/cursor/prefetch.h"
#include "request/frame.h"
#include "request/row_reader.h"
#include "request/value_writer.h"

namespace qv {
namespace {

// The frame of a request on an open cursor. `prepare` runs before anything is put, and returns a worker result.
template <class Prepare, class Put, class Read>
worker_result run_cursor_request(c_client_connection& connection, a_request_status& status, a_cursor_state& cursor,
                                 Prepare prepare, Put put_request, Read read_reply) {
    if (!cursor.is_open()) return record_error(status, sqlcode::cursor_not_open);
    if (!i_cs_ActivateRequest(connection)) return worker_result::connection_lost;
    worker_result result = prepare();
    if (result == worker_result::ok) result = i_cs_BeginRequest(connection, status);
    if (result != worker_result::ok) return i_cs_EndRequest(connection, result);

    result = exchange_items(connection, status, put_request, [&] {
        const worker_result reply = read_reply();
        if (in_step(reply)) i_cs_CheckCursorGone(connection, status, cursor);
        return reply;
    });
    return i_cs_EndRequest(connection, result);
}

// A request on the current row would change another row than the one that the application got last while the server's
// cursor stands elsewhere.
bool refuses_current_row(const a_cursor_state& cursor) {
    return cursor.is_open() && !cursor.on_server_row();
}

// A request after which the rows fetched ahead may be out of date.
template <class Put, class Read>
worker_result run_changing_request(c_client_connection& connection, a_request_status& status, a_cursor_state& cursor,
                                   Put put_request, Read read_reply) {
    return run_cursor_request(
        connection, status, cursor, [&] { return abandon_prefetched_rows(connection, status, cursor); }, put_request,
        read_reply);
}

worker_result read_change_tail(c_client_connection& connection, a_request_status& status, a_execute_counts& counts) {
    return i_cs_ReadReplyTail(connection, status,
                              {{count_slot::rows, counts.rows}, {count_slot::accumulated, counts.accumulated}});
}

worker_result i_cs_GetPutReply(c_client_connection& connection, a_request_status& status, a_put_request& request) {
    worker_result result = i_cs_ReadOutputRow(connection, status, request.output);
    if (!in_step(result)) return result;
    result = i_cs_ReadReplyTail(connection, status,
                                {{count_slot::rows, request.counts.rows},
                                 {count_slot::accumulated, request.counts.accumulated},
                                 {count_slot::put_detail, request.detail}});
    return in_step(result) ? status.result() : result;
}

worker_result forget_result_set(c_client_connection& connection, a_request_status& status, a_cursor_state& cursor) {
    const worker_result result = abandon_prefetched_rows(connection, status, cursor);
    i_cs_ReleaseCursorResources(connection, cursor);
    bind_list_clear_stamp(cursor.bind_stamp);
    cursor.flags.set({cursor_flag::bindings_unsent, cursor_flag::first_prefetch_pending});
    cursor.rows_requested = 0;
    cursor.rows_received = 0;
    cursor.column_count = 0;
    cursor.slot_count = 0;
    cursor.described_slot_count = 0;
    cursor.server_position_known = true;
    return result;
}

worker_result read_resume_reply(c_client_connection& connection, a_request_status& status, a_resume_request& request) {
    const worker_result result = i_cs_GetStatus(connection, status);
    if (!in_step(result)) return result;
    Flags<reply_flag> flags;
    const worker_result counted = i_cs_ReadCounts(connection, status, {{count_slot::columns, request.columns}}, &flags);
    if (counted != worker_result::ok) return counted;

    a_cursor_state& cursor = request.cursor;
    cursor.column_count = static_cast<uint16_t>(request.columns);
    cursor.slot_count = cursor.column_count;
    if (succeeded(result)) cursor.position_delta = 0;
    i_cs_ApplyReplyFlags(connection, status, flags, status.code == sqlcode::resume_closed_cursor ? nullptr : &cursor);
    return result;
}

// The cursor's own list, or else the connection's; null without memory.
std::unique_ptr<a_bind_list> take_describe_list(c_client_connection& connection, a_cursor_state& cursor) {
    if (cursor.describe_list) {
        bind_list_free(*cursor.describe_list);
        return std::move(cursor.describe_list);
    }
    return i_cs_ResetDescribeCache(connection) != nullptr ? std::move(connection.describe_cache) : nullptr;
}

worker_result read_cursor_description(c_client_connection& connection, a_request_status& status, a_cursor_state& cursor,
                                      a_describe_request& request) {
    request.complete = true;
    worker_result result = worker_result::ok;
    if (request.output) {
        result = i_cs_ReadDescribe(connection, status, request, described_part::output);
        if (!succeeded(result)) return result;
        const a_row_length length = i_cs_DescribedRowLength(*request.list);
        cursor.row_size_hint = length.total;
        cursor.flags.set(cursor_flag::row_size_hint_valid, length.bounded);
    }
    if (!request.input) return result;
    return i_cs_MergeResult(result, i_cs_ReadDescribe(connection, status, request, described_part::input));
}

}  // namespace

worker_result i_cs_Put(c_client_connection& connection, a_request_status& status, a_put_request& request) {
    if (request.rows == 0 && request.cursor.is_open()) return worker_result::ok;
    const auto put_rows = [&](ItemWriter& out) {
        out.put(item_tag::put, request.cursor.cursor_id);
        i_cs_SendDescriptors(out, request.output);
        i_cs_SendValues(out, &request.input, request.input.count() / request.rows, request.rows);
    };
    return run_changing_request(connection, status, request.cursor, put_rows,
                                [&] { return i_cs_GetPutReply(connection, status, request); });
}

worker_result i_cs_Update(c_client_connection& connection, a_request_status& status, a_update_request& request) {
    if (refuses_current_row(request.cursor)) return record_error(status, sqlcode::row_unavailable);
    const auto put_update = [&](ItemWriter& out) {
        out.put(item_tag::update, request.cursor.cursor_id);
        i_cs_SendValues(out, &request.input, request.input.count(), 1);
    };
    return run_changing_request(connection, status, request.cursor, put_update,
                                [&] { return read_change_tail(connection, status, request.counts); });
}

worker_result i_cs_Delete(c_client_connection& connection, a_request_status& status, a_delete_request& request) {
    if (refuses_current_row(request.cursor)) return record_error(status, sqlcode::row_unavailable);
    const auto put_delete = [&](ItemWriter& out) {
        out.put(item_tag::delete_row, request.cursor.cursor_id);
        out.text(item_tag::string, request.first_name).text(item_tag::string, request.second_name);
    };
    return run_changing_request(connection, status, request.cursor, put_delete,
                                [&] { return read_change_tail(connection, status, request.counts); });
}

worker_result i_cs_Resume(c_client_connection& connection, a_request_status& status, a_resume_request& request) {
    a_cursor_state& cursor = request.cursor;
    return run_cursor_request(
        connection, status, cursor, [&] { return forget_result_set(connection, status, cursor); },
        [&](ItemWriter& out) { out.put(item_tag::resume, cursor.cursor_id); },
        [&] { return read_resume_reply(connection, status, request); });
}

worker_result i_cs_Explain(c_client_connection& connection, a_request_status& status, a_explain_request& request) {
    const auto put_explain = [&](ItemWriter& out) {
        out.put(item_tag::explain, request.cursor.cursor_id);
        i_cs_PutDescriptor(out, request.value);
    };
    const auto read_tail = [&] {
        return i_cs_ReadReplyTail(connection, status, {{count_slot::estimate, request.estimate}});
    };
    return run_cursor_request(
        connection, status, request.cursor, [] { return worker_result::ok; }, put_explain,
        [&] { return read_value_and_tail(connection, status, request.value, read_tail); });
}

worker_result i_cs_DescribeCursor(c_client_connection& connection, a_request_status& status, a_cursor_state& cursor,
                                  a_describe_request& request) {
    // Held here while it is filled, because the reply may close the cursor and free what the cursor owns.
    std::unique_ptr<a_bind_list> list;
    const auto take_list = [&] {
        list = take_describe_list(connection, cursor);
        request.list = list.get();
        return list ? worker_result::ok : i_cs_FailConnection(connection, status);
    };
    const auto put_describe = [&](ItemWriter& out) {
        i_cs_PutDescribe(out, item_tag::describe_cursor_output, item_tag::describe_cursor_input, cursor.cursor_id,
                         request);
    };
    const worker_result result = run_cursor_request(connection, status, cursor, take_list, put_describe, [&] {
        return read_cursor_description(connection, status, cursor, request);
    });

    if (!list || !in_step(result)) {
        request.list = nullptr;
    } else if (cursor.is_open()) {
        cursor.describe_list = std::move(list);
    } else {
        connection.describe_cache = std::move(list);
        connection.flags.clear(connection_flag::description_cached);
    }
    return result;
}

}  // namespace qv
