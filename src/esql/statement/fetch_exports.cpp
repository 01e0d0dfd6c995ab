// The calls that read from a cursor.
#include <algorithm>

#include "esql/statement/host_variables.h"
#include "esql/statement/statement_call.h"
#include "esql/statement/value_lengths.h"
#include "request/cursor/fetch.h"
#include "request/cursor/get_data.h"

namespace qv {
namespace {

struct a_fetch_call {
    [[nodiscard]] bool has(uint16_t option) const { return (options & option) != 0; }

    const char* name;
    uint16_t kind;
    int32_t offset;
    uint16_t fetch_size;
    uint16_t options;
    uint16_t rows;
};

a_fetch_request request_for(a_cursor_record& cursor, const a_fetch_call& call, bool has_variables) {
    a_fetch_request request{.cursor = cursor.state,
                            .list = has_variables ? &cursor.bind_list : nullptr,
                            .fetch_size = call.has(QV_FETCH_SIZE) ? call.fetch_size : cursor.fetch_size,
                            .offset = call.offset,
                            .rows = call.rows > 1 ? call.rows : static_cast<uint16_t>(has_variables ? 1 : 0),
                            .bypass_cache = call.has(QV_FETCH_BYPASS_CACHE)};
    request.mode.set(fetch_mode::absolute, call.kind == QV_FETCH_ABSOLUTE);
    request.mode.set(fetch_mode::no_prefetch, call.has(QV_FETCH_NO_PREFETCH));
    request.mode.set(fetch_mode::has_host_variables, has_variables);
    return request;
}

// An unavailable row fails alone; those before it have arrived as in a success.
bool rows_arrived(const SQLCA& sqlca) {
    return sqlca_succeeded(sqlca) || sqlca_code(sqlca) == sqlcode::row_unavailable;
}

uint32_t fetched_row_count(const SQLCA& sqlca, const a_fetch_request& request, bool has_variables) {
    if (!rows_arrived(sqlca)) return request.rows_delivered;
    if (has_variables) return request.detail != 0 ? request.detail : request.rows_delivered;
    return is_warning(sqlca_code(sqlca)) ? request.detail : std::max<uint32_t>(request.rows_delivered, 1);
}

void fetch_rows(a_sqlca_context& context, SQLDA* output, const a_fetch_call& call) {
    const Ref cursor = cursor_lookup_open(context, call.name);
    if (!cursor) return;
    a_fetch_request request = request_for(*cursor, call, output != nullptr);
    const std::optional<std::span<a_sqlvar>> variables =
        output != nullptr ? bind_cursor_output(context, *cursor, *output, request.rows) : std::span<a_sqlvar>{};
    if (!variables) return;

    worker_result result = call_worker(context, i_cs_Fetch, request);
    // An array fetch that got some rows leaves it to the next one to report the end.
    if (result == worker_result::warning && context.status.code == sqlcode::not_found && request.rows > 1 &&
        request.rows_delivered > 0) {
        fresh_status(context);
        result = worker_result::ok;
    }
    finish_cursor_request(context, *cursor, result);

    // However the fetch ended, the rows that it stored are whole; only a fetch that succeeded touches the others, and a
    // row that is not to be had touches none when the fetch stored nothing.
    const size_t per_row = variables->size() / std::max<uint16_t>(request.rows, 1);
    const bool all = rows_arrived(context.sqlca) &&
                     (sqlca_code(context.sqlca) != sqlcode::row_unavailable || request.rows_delivered > 0);
    const size_t set = all ? variables->size() : per_row * request.rows_delivered;
    if (set > 0) sqlda_set_fetched_lengths(variables->first(set), {cursor->cells.get(), set}, cursor->column_forms);
    set_row_count(context.sqlca, fetched_row_count(context.sqlca, request, !variables->empty()));
    add_running_count(context.sqlca, request.accumulated);
}

bool bind_piece(a_sqlca_context& context, CallBinding& binding, SQLDA* output, int count) {
    if (!sqlda_check_id(context, output)) return false;
    if (output == nullptr || output->sqln < count) return refuse(context, sqlcode::not_enough_variables);
    return binding.bind_output(context, output, count);
}

void get_data(a_sqlca_context& context, SQLDA* output, const char* name, uint16_t column, uint32_t offset,
              uint16_t options) {
    const bool has_second = (options & QV_GET_DATA_SECOND_VARIABLE) != 0;
    const Ref cursor = cursor_lookup_open(context, name);
    CallBinding piece;
    if (!cursor || !bind_piece(context, piece, output, has_second ? 2 : 1)) return;

    a_get_data_request request{.cursor = cursor->state,
                               .column = column,
                               .offset = offset,
                               .target = piece.item(0),
                               .second = has_second ? &piece.item(1) : nullptr};
    run_on_cursor(context, *cursor, i_cs_GetData, request);
    // Without a row there is no value.
    const sqlcode code = sqlca_code(context.sqlca);
    if (code >= sqlcode::runtime_failure && code != sqlcode::row_unavailable) {
        set_row_count(context.sqlca, request.count);
        piece.set_fetched_lengths();
    }
    add_running_count(context.sqlca, request.accumulated);
}

}  // namespace
}  // namespace qv

using namespace qv;

void dbpp_fetch_array(SQLCA* sqlca, const char* cursor, uint16_t kind, int32_t offset, SQLDA* output,
                      uint16_t fetch_size, uint16_t options, uint16_t rows) {
    receiving_call(sqlca, output, fetch_rows, a_fetch_call{cursor, kind, offset, fetch_size, options, rows});
}

void dbpp_fetch(SQLCA* sqlca, const char* cursor, uint16_t kind, int32_t offset, SQLDA* output, uint16_t fetch_size,
                uint16_t options) {
    dbpp_fetch_array(sqlca, cursor, kind, offset, output, fetch_size, options, 1);
}

void dbpp_get_data(SQLCA* sqlca, const char* cursor, uint16_t column, uint32_t offset, SQLDA* output,
                   uint16_t options) {
    receiving_call(sqlca, output, get_data, cursor, column, offset, options);
}
