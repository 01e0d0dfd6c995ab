#include "request/row_reader.h"

#include "request/long_value.h"
#include "request/reply.h"
#include "request/value_reader.h"

namespace qv {
namespace {

row_item kind_of(const a_item& item) {
    if (item.tag == item_tag::end) return row_item::end_of_values;
    return item.tag == item_tag::end_of_row ? row_item::end_of_row : row_item::value;
}

worker_result end_row_early(c_client_connection& connection, a_request_status& status, const a_item& end_of_row,
                            sqlcode* row_code = nullptr) {
    const worker_result result = i_cs_ReadStatusItem(connection, status, end_of_row, row_code);
    return result == worker_result::ok ? worker_result::warning : result;
}

// What follows the last value of a row. Only a row without values may be missing altogether.
worker_result read_end_of_row(c_client_connection& connection, a_request_status& status, bool row_begun,
                              row_item& met) {
    a_item item;
    worker_result result = i_cs_ReceiveItem(connection, status, item);
    if (result != worker_result::ok) return result;
    met = kind_of(item);
    if (met == row_item::end_of_values && !row_begun) return worker_result::ok;
    if (met != row_item::end_of_row) return i_cs_ProtocolErrorP(connection);

    result = i_cs_ReadStatusItem(connection, status, item);
    return result == worker_result::ok ? status.result() : result;
}

worker_result i_cs_ReadOutputRowValues(c_client_connection& connection, a_request_status& status,
                                       std::span<const a_bind_item> items, uint16_t row, row_item& met) {
    bool row_begun = false;
    for (const a_bind_item& item : items) {
        if (item.row(row).data == nullptr) continue;
        sqlcode row_code = sqlcode::ok;
        const worker_result result = i_cs_ReadOutputValue(connection, status, item, row, met, &row_code);
        if (!in_step(result)) return result;
        if (met == row_item::end_of_values && row_begun) return i_cs_ProtocolErrorP(connection);
        if (met == row_item::end_of_row && row_code == sqlcode::not_found) {
            met = row_item::end_of_values;
            return i_cs_MergeResult(result, i_cs_ExpectItem(connection, status, item_tag::end));
        }
        if (met != row_item::value) return result;
        row_begun = true;
    }
    return read_end_of_row(connection, status, row_begun, met);
}

worker_result expect_end_of_values(c_client_connection& connection, a_request_status& status, row_item met,
                                   worker_result result) {
    if (!in_step(result) || met == row_item::end_of_values) return result;
    return i_cs_MergeResult(result, i_cs_ExpectItem(connection, status, item_tag::end));
}

worker_result skip_items(c_client_connection& connection, a_request_status& status, int count) {
    worker_result result = worker_result::ok;
    for (a_item item; count > 0 && result == worker_result::ok; --count)
        result = i_cs_ReceiveItem(connection, status, item);
    return result;
}

worker_result skip_value(c_client_connection& connection, a_request_status& status, a_item item) {
    c_strm_sconn& stream = connection.stream();
    pres_result result = item.tag == item_tag::full_length ? SQLPresReceive(stream, item) : pres_result::ok;
    if (result == pres_result::ok && item.is_long() && item.tag != item_tag::null_value) {
        uint32_t total = 0;
        result = SQLPresReceiveBegin(stream, total);
        if (result == pres_result::ok) result = SQLPresReceiveEnd(stream);
    }
    return i_cs_CheckSQLPres(connection, status, result);
}

}  // namespace

worker_result i_cs_ReadOutputValue(c_client_connection& connection, a_request_status& status, const a_bind_item& item,
                                   uint16_t row, row_item& met, sqlcode* row_code) {
    met = row_item::value;
    a_item first;
    if (const worker_result result = i_cs_ReceiveItem(connection, status, first); result != worker_result::ok)
        return result;
    met = kind_of(first);
    if (met == row_item::end_of_values) return worker_result::ok;
    if (met == row_item::end_of_row) return end_row_early(connection, status, first, row_code);
    a_value_item value{.item = first, .destination = item};
    const worker_result result = i_cs_ReadValueHeader(connection, status, value);
    return result == worker_result::ok ? deliver_value(connection, status, value, item.row(row)) : result;
}

worker_result i_cs_ReadOutputRow(c_client_connection& connection, a_request_status& status, const a_bind_list* list) {
    const bool has_rows = list != nullptr && list->rows() > 0;
    const std::span<const a_bind_item> items = has_rows ? list->items() : std::span<const a_bind_item>{};
    const uint16_t rows = has_rows ? list->rows() : 1;

    worker_result result = worker_result::ok;
    row_item met = row_item::value;
    for (uint16_t row = 0; row < rows && in_step(result) && met != row_item::end_of_values; ++row) {
        result = i_cs_ReadOutputRowValues(connection, status, items, row, met);
    }
    return expect_end_of_values(connection, status, met, result);
}

worker_result i_cs_ReadSingleValue(c_client_connection& connection, a_request_status& status, const a_bind_item& item) {
    row_item met = row_item::value;
    const worker_result result = i_cs_ReadOutputValue(connection, status, item, 0, met);
    if (in_step(result) && met == row_item::end_of_row) return i_cs_ProtocolErrorP(connection);
    return expect_end_of_values(connection, status, met, result);
}

worker_result i_cs_ReadRowStatus(c_client_connection& connection, a_request_status& status, a_status_codes& codes,
                                 status_detail detail) {
    a_item item;
    if (const worker_result result = i_cs_ReceiveItem(connection, status, item); result != worker_result::ok)
        return result;
    const std::optional<a_status_codes> parsed = parse_status_codes(item.data, detail);
    if (item.tag != item_tag::status_record || !parsed) return i_cs_ProtocolErrorP(connection);
    codes = *parsed;
    return skip_items(connection, status, 1);
}

worker_result i_cs_ReadStatusItem(c_client_connection& connection, a_request_status& status, const a_item& end_of_row,
                                  sqlcode* row_code) {
    if (row_code != nullptr) *row_code = sqlcode::ok;
    if (!row_has_status(end_of_row)) return worker_result::ok;
    a_status_codes codes;
    const worker_result result = i_cs_ReadRowStatus(connection, status, codes, status_detail::all_states);
    if (result != worker_result::ok) return result;
    if (row_code != nullptr) *row_code = codes.code;
    (void)request_status_set_codes(status, codes);
    return result;
}

worker_result i_cs_FinishRows(c_client_connection& connection, a_request_status& status, row_item& met,
                              row_status mode) {
    constexpr int items_of_a_status = 2;
    met = row_item::value;
    a_item item;
    if (const worker_result result = i_cs_ReceiveItem(connection, status, item); result != worker_result::ok)
        return result;
    met = kind_of(item);
    if (met == row_item::value) return skip_value(connection, status, item);
    if (met == row_item::end_of_values || !row_has_status(item)) return worker_result::ok;
    return mode == row_status::skip ? skip_items(connection, status, items_of_a_status)
                                    : end_row_early(connection, status, item);
}

}  // namespace qv
