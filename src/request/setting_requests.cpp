#include "request/setting_requests.h"

#include <tuple>

#include "request/frame.h"
#include "request/row_reader.h"
#include "request/value_writer.h"
#include "utils/etc/charset.h"
#include "utils/os/clock.h"

namespace qv {
namespace {

constexpr a_server_version first_server_with_time_zones{.major = 8, .minor = 0, .third = 0, .build = 1833};

worker_result i_cs_ChangeCharset(c_client_connection& connection, a_request_status& status, item_tag request,
                                 std::string_view name) {
    const auto put = [&](ItemWriter& out) {
        constexpr uint8_t terminator[] = {0};
        i_cs_DiscardAllPrefetched(connection);
        out.joined(request, bytes_of(name), terminator);
    };
    const auto read = [&] { return i_cs_ReadStatusOnly(connection, status); };
    return run_request(connection, status, put, read, outstanding_prefetch::discard);
}

}  // namespace

worker_result i_cs_SetOption(c_client_connection& connection, a_request_status& status,
                             const a_set_option_request& request) {
    return run_simple_request(connection, status, [&](ItemWriter& out) {
        out.put(item_tag::set_option, uint8_t{request.mode});
        out.text(item_tag::string, request.name).text(item_tag::string, request.second_name);
        out.text(request.value != nullptr ? item_tag::char_value : item_tag::no_data, request.value);
    });
}

worker_result i_cs_GetOption(c_client_connection& connection, a_request_status& status,
                             const a_get_option_request& request) {
    const auto put = [&](ItemWriter& out) {
        out.put(item_tag::get_option);
        out.text(item_tag::string, request.name).text(item_tag::string, request.second_name);
        i_cs_PutDescriptor(out, request.value);
    };
    return run_request(connection, status, put, [&] {
        return read_value_and_tail(connection, status, request.value,
                                   [&] { return i_cs_ReadReplyTail(connection, status); });
    });
}

worker_result i_cs_TimeChange(c_client_connection& connection) {
    if (!connection.connected()) return worker_result::connection_lost;
    if (connection.server_version >= first_server_with_time_zones) {
        const int32_t minutes = tz_bias_minutes();
        // A put that fails will fail again for the request that was to carry it.
        std::ignore = SQLPresPutInt(connection.stream(), item_tag::time_change, static_cast<uint32_t>(minutes));
    }
    return worker_result::ok;
}

worker_result i_cs_ChangeCharCharset(c_client_connection& connection, a_request_status& status, std::string_view name) {
    return i_cs_ChangeCharset(connection, status, item_tag::change_char_charset, name);
}

worker_result i_cs_ChangeNcharCharset(c_client_connection& connection, a_request_status& status,
                                      std::string_view name) {
    const worker_result result = i_cs_ChangeCharset(connection, status, item_tag::change_nchar_charset, name);
    const CharsetInfo* charset = succeeded(result) ? charset_by_name(name) : nullptr;
    if (charset != nullptr) connection.char_width = charset->min_bytes;
    return result;
}

}  // namespace qv
