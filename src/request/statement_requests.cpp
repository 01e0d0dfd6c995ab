#include "request/statement_requests.h"

#include <tuple>
#include <utility>

#include "request/cursor/cursor_state.h"
#include "request/frame.h"
#include "request/row_reader.h"
#include "request/value_writer.h"

namespace qv {
namespace {

// Names the statement prepared earlier in the same request.
constexpr uint32_t just_prepared = 0xFFFFFFFF;

// The caller has no variables for output, so a statement that has some is only prepared.
enum class execute_option : uint16_t { none = 0, unless_output = 0x1 };

// In the state word that the server gives for a cursor.
constexpr uint32_t cursor_state_closed = 0x10000;

void i_cs_DropStatement(c_client_connection& connection, const a_statement_handle& statement) {
    if (!connection.connected()) return;
    // The cache is not emptied: a combined request drops its statement before the caller has seen the description.
    if (statement.statement_id == connection.described_statement_id)
        connection.flags.clear({connection_flag::described_row_bounded, connection_flag::description_cached});
    // A put that fails will fail again for the request that was to carry it.
    std::ignore = SQLPresPutInt(connection.stream(), item_tag::drop_statement, statement.statement_id);
}

void i_cs_PutPrepare(ItemWriter& out, const a_prepare_request& prepare) {
    if (!std::in_range<int32_t>(prepare.text.size()))
        out.fail(record_error(out.status(), sqlcode::invalid_statement_text));
    out.text(item_tag::prepare, prepare.text).put(item_tag::prepare_option, prepare.option);
}

// The details are optional; when they came, `item` moves on to what follows them.
worker_result read_statement_details(c_client_connection& connection, a_request_status& status, a_item& item,
                                     a_statement_handle& statement) {
    statement.input_count = 0;
    statement.attribute = 0;
    if (item.tag != item_tag::statement_details) return worker_result::ok;

    ByteReader in{item.data};
    statement.input_count = in.le_u16();
    in.skip(1);
    statement.attribute = in.u8();
    return in.ok() ? i_cs_ReceiveItem(connection, status, item) : i_cs_ProtocolErrorP(connection);
}

worker_result i_cs_GetPrepareReply(c_client_connection& connection, a_request_status& status,
                                   a_statement_handle& statement, a_prepare_request& prepare) {
    prepare.detail = 0;
    a_item item;
    worker_result result = i_cs_ReceiveItem(connection, status, item);
    if (result == worker_result::ok) result = read_statement_details(connection, status, item, statement);
    if (result == worker_result::ok)
        result = i_cs_ItemNumber(connection, item, item_tag::statement_id, statement.statement_id);
    if (result != worker_result::ok) return result;
    return i_cs_ReadReplyTail(connection, status, {{count_slot::prepare_detail, prepare.detail}});
}

// A request that prepares the statement and perhaps does more with it. When that fails, the caller never learns of the
// statement, so it is dropped here.
template <class PutMore, class ReadMore>
worker_result run_prepare(c_client_connection& connection, a_request_status& status, a_statement_handle& statement,
                          a_prepare_request& prepare, PutMore put_more, ReadMore read_more) {
    if (statement.statement_id != 0) i_cs_DropStatement(connection, statement);
    const auto put = [&](ItemWriter& out) {
        i_cs_PutPrepare(out, prepare);
        put_more(out);
    };
    return run_request(connection, status, put, [&] {
        const worker_result prepared = i_cs_GetPrepareReply(connection, status, statement, prepare);
        if (!succeeded(prepared)) return prepared;
        const worker_result more = read_more();
        if (!succeeded(more)) i_cs_DropStatement(connection, statement);
        return i_cs_MergeResult(prepared, more);
    });
}

worker_result attach_describe_cache(c_client_connection& connection, a_request_status& status,
                                    a_describe_request& describe) {
    if (!connection.connected()) return worker_result::connection_lost;
    describe.list = i_cs_ResetDescribeCache(connection);
    return describe.list != nullptr ? worker_result::ok : i_cs_FailConnection(connection, status);
}

void put_describe(ItemWriter& out, uint32_t statement_id, const a_describe_request& describe) {
    i_cs_PutDescribe(out, item_tag::describe_output, item_tag::describe_input, statement_id, describe);
}

// Remembers a complete output description for the cursor that may be opened on the statement.
void i_cs_NoteDescription(c_client_connection& connection, const a_statement_handle& statement,
                          const a_describe_request& describe, worker_result result) {
    connection.flags.clear({connection_flag::described_row_bounded, connection_flag::description_cached});
    if (!succeeded(result) || !describe.complete) return;
    const a_row_length length = i_cs_DescribedRowLength(*describe.list);
    connection.described_statement_id = statement.statement_id;
    connection.described_row_size = length.total;
    connection.flags.set(connection_flag::description_cached);
    connection.flags.set(connection_flag::described_row_bounded, length.bounded);
}

worker_result read_description(c_client_connection& connection, a_request_status& status,
                               const a_statement_handle& statement, a_describe_request& describe) {
    describe.complete = true;
    worker_result result = worker_result::ok;
    if (describe.output) {
        result = i_cs_ReadDescribe(connection, status, describe, described_part::output);
        i_cs_NoteDescription(connection, statement, describe, result);
    }
    if (!describe.input || !succeeded(result)) return result;
    return i_cs_MergeResult(result, i_cs_ReadDescribe(connection, status, describe, described_part::input));
}

// A describe that asks for neither part is an empty request, which has no reply.
worker_result send_empty_request(c_client_connection& connection, a_request_status& status) {
    if (!i_cs_ActivateRequest(connection)) return worker_result::connection_lost;
    const worker_result begun = i_cs_BeginRequest(connection, status);
    return i_cs_EndRequest(connection, begun == worker_result::ok ? ItemWriter{connection, status}.send() : begun);
}

void i_cs_PutExecute(ItemWriter& out, uint32_t statement_id, const a_execute_request& execute, uint32_t values_per_row,
                     execute_option option) {
    const bool short_of_a_row = execute.input != nullptr && execute.input->count() < values_per_row;
    out.put(item_tag::execute, statement_id, option);
    i_cs_SendDescriptors(out, execute.output);
    if (short_of_a_row) {
        i_cs_SendValues(out, execute.input, execute.input->count(), 1);
    } else {
        i_cs_SendValues(out, execute.input, values_per_row, execute.rows);
    }
}

// The id of the cursor that the statement has touched, or 0.
worker_result i_cs_ReadCursorId(c_client_connection& connection, a_request_status& status) {
    uint32_t cursor_id = 0;
    const worker_result result = i_cs_ExpectNumber(connection, status, item_tag::cursor_id, cursor_id);
    if (result != worker_result::ok || cursor_id == 0) return result;
    return i_cs_AddCursorId(connection, cursor_id) ? worker_result::ok : i_cs_FailConnection(connection, status);
}

// What an execute reply tells beside its output values and its status.
struct a_execute_outcome {
    a_execute_counts& counts;
    uint32_t detail = 0;
    Flags<reply_flag> flags{};
};

// An output value may have recorded an error or a warning of which the server's status knows nothing.
worker_result i_cs_GetExecuteReply(c_client_connection& connection, a_request_status& status, const a_bind_list* output,
                                   a_execute_outcome& outcome) {
    worker_result result = i_cs_ReadOutputRow(connection, status, output);
    if (in_step(result)) result = i_cs_ReadCursorId(connection, status);
    if (!in_step(result)) return result;
    result = i_cs_ReadReplyTail(connection, status,
                                {{count_slot::rows, outcome.counts.rows},
                                 {count_slot::accumulated, outcome.counts.accumulated},
                                 {count_slot::prepare_detail, outcome.detail}},
                                &outcome.flags);
    return in_step(result) ? status.result() : result;
}

// In a combined request the server may decline to execute, which is not a warning for the caller.
worker_result read_combined_execute(c_client_connection& connection, a_request_status& status,
                                    a_execute_request& execute, a_execute_outcome& outcome) {
    connection.flags.set(connection_flag::watch_not_executed);
    const worker_result result = i_cs_GetExecuteReply(connection, status, execute.output, outcome);
    execute.drop_allowed = !connection.flags.has(connection_flag::not_executed_seen);
    connection.flags.clear({connection_flag::watch_not_executed, connection_flag::not_executed_seen});
    return result;
}

// Asks the server which cursors are still open, and forgets the others. It is no request that could be cancelled.
worker_result i_cs_CheckCursors(c_client_connection& connection, a_request_status& status) {
    if (connection.cursors.empty()) return worker_result::ok;
    ItemWriter out{connection, status};
    for (size_t place = 0; place < connection.cursors.size(); ++place) {
        out.put(item_tag::check_cursor, connection.cursors[place]->cursor_id);
    }
    if (const worker_result sent = out.send(); sent != worker_result::ok) return sent;

    for (size_t place = 0; place < connection.cursors.size();) {
        uint32_t state = 0;
        worker_result result = i_cs_GetStatus(connection, status);
        if (in_step(result)) result = i_cs_ReadCounts(connection, status, {{count_slot::cursor_state, state}});
        if (result != worker_result::ok) return result;
        if ((state & cursor_state_closed) == 0) {
            ++place;
            continue;
        }
        a_cursor_state& cursor = *connection.cursors[place];
        i_cs_RemoveCursorId(connection, cursor.cursor_id);
        i_cs_ForgetCursor(connection, cursor);
        status.deferred_drop = true;
    }
    return worker_result::ok;
}

// The follow-up of an execute that has ended with `result`.
worker_result check_cursors_if_asked(c_client_connection& connection, a_request_status& status,
                                     const a_execute_outcome& outcome, worker_result result) {
    const bool reply_was_read = in_step(result) || result == worker_result::cancelled;
    if (!reply_was_read || !outcome.flags.has(reply_flag::check_cursors)) return result;
    const worker_result checked = i_cs_CheckCursors(connection, status);
    if (checked == worker_result::ok) return result;
    return i_cs_EndRequest(connection, i_cs_ResyncAfterProtocolError(connection, status, checked));
}

}  // namespace

worker_result i_cs_DropStatementIfConnected(c_client_connection& connection, const a_statement_handle& statement) {
    i_cs_DropStatement(connection, statement);
    return connection.connected() ? worker_result::ok : worker_result::connection_lost;
}

worker_result i_cs_Prepare(c_client_connection& connection, a_request_status& status, a_statement_handle& statement,
                           a_prepare_request& prepare) {
    return run_prepare(
        connection, status, statement, prepare, [](ItemWriter&) {}, [] { return worker_result::ok; });
}

worker_result i_cs_Describe(c_client_connection& connection, a_request_status& status,
                            const a_statement_handle& statement, a_describe_request& describe) {
    if (const worker_result result = attach_describe_cache(connection, status, describe); result != worker_result::ok)
        return result;
    if (!describe.output && !describe.input) {
        describe.complete = true;
        return send_empty_request(connection, status);
    }
    return run_request(
        connection, status, [&](ItemWriter& out) { put_describe(out, statement.statement_id, describe); },
        [&] { return read_description(connection, status, statement, describe); });
}

worker_result i_cs_ExecuteArray(c_client_connection& connection, a_request_status& status,
                                const a_statement_handle& statement, a_execute_request& execute) {
    execute.counts = {};
    a_execute_outcome outcome{.counts = execute.counts};
    const auto put = [&](ItemWriter& out) {
        i_cs_PutExecute(out, statement.statement_id, execute, statement.input_count, execute_option::none);
        if (execute.drop_after_execute) i_cs_DropStatement(connection, statement);
    };
    const worker_result result = run_request(connection, status, put, [&] {
        const worker_result executed = i_cs_GetExecuteReply(connection, status, execute.output, outcome);
        // The server may have stopped reading the request at the error.
        if (executed == worker_result::error && execute.drop_after_execute) i_cs_DropStatement(connection, statement);
        return executed;
    });
    return check_cursors_if_asked(connection, status, outcome, result);
}

worker_result i_cs_ExecuteImmediate(c_client_connection& connection, a_request_status& status,
                                    a_execute_immediate_request& request) {
    request.counts = {};
    a_execute_outcome outcome{.counts = request.counts};
    const auto put = [&](ItemWriter& out) {
        out.text(item_tag::execute_immediate, request.text);
        i_cs_SendDescriptors(out, nullptr);
        i_cs_SendValues(out, nullptr, 0, 0);
    };
    const worker_result result = run_request(
        connection, status, put, [&] { return i_cs_GetExecuteReply(connection, status, nullptr, outcome); });
    request.detail = outcome.detail;
    return check_cursors_if_asked(connection, status, outcome, result);
}

worker_result i_cs_PrepareDescribe(c_client_connection& connection, a_request_status& status,
                                   a_statement_handle& statement, a_prepare_request& prepare,
                                   a_describe_request& describe) {
    if (const worker_result result = attach_describe_cache(connection, status, describe); result != worker_result::ok)
        return result;
    return run_prepare(
        connection, status, statement, prepare, [&](ItemWriter& out) { put_describe(out, just_prepared, describe); },
        [&] { return read_description(connection, status, statement, describe); });
}

worker_result i_cs_PrepareDescribeExecute(c_client_connection& connection, a_request_status& status,
                                          a_statement_handle& statement, a_prepare_request& prepare,
                                          a_describe_request& describe, a_execute_request& execute) {
    execute.counts = {};
    execute.drop_allowed = false;
    describe.list = nullptr;
    if (describe.output || describe.input) {
        const worker_result attached = attach_describe_cache(connection, status, describe);
        if (attached != worker_result::ok) return attached;
    }

    a_execute_outcome outcome{.counts = execute.counts};
    const auto put_more = [&](ItemWriter& out) {
        const bool takes_output = execute.output != nullptr || execute.output_checked;
        put_describe(out, just_prepared, describe);
        i_cs_PutExecute(out, just_prepared, execute, execute.input != nullptr ? execute.input->count() : 0,
                        takes_output ? execute_option::none : execute_option::unless_output);
    };
    bool executed = false;
    const worker_result result = run_prepare(connection, status, statement, prepare, put_more, [&] {
        worker_result more = read_description(connection, status, statement, describe);
        if (succeeded(more)) more = read_combined_execute(connection, status, execute, outcome);
        executed = succeeded(more);
        return more;
    });
    if (!executed) return result;
    if (execute.drop_after_execute && execute.drop_allowed) i_cs_DropStatement(connection, statement);
    return check_cursors_if_asked(connection, status, outcome, result);
}

}  // namespace qv
