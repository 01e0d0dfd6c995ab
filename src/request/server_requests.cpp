#include "request/server_requests.h"

#include "request/frame.h"
#include "request/row_reader.h"
#include "request/value_writer.h"

namespace qv {
namespace {

worker_result i_cs_ServerStringRequest(c_client_connection& connection, a_request_status& status,
                                       server_string selector, const a_bind_item& target) {
    const auto put = [&](ItemWriter& out) {
        out.put(item_tag::server_string, selector);
        i_cs_PutDescriptor(out, target);
    };
    return run_request(connection, status, put, [&] {
        return read_value_and_tail(connection, status, target, [&] { return i_cs_ReadStatusOnly(connection, status); });
    });
}

worker_result i_cs_StringRequest(c_client_connection& connection, a_request_status& status, item_tag request,
                                 const char* text) {
    return run_simple_request(connection, status, [&](ItemWriter& out) { out.text(request, text); });
}

// The server is free to end the link as soon as it has the request, so that must not count as a drop.
worker_result send_disconnect(c_client_connection& connection, a_request_status& status) {
    ItemWriter out{connection, status};
    if (out.put(item_tag::disconnect).ok()) SQLPresAbort(connection.stream());
    return out.send();
}

}  // namespace

worker_result i_cs_GetServerString(c_client_connection& connection, a_request_status& status, server_string selector,
                                   std::span<char> buffer) {
    if (!buffer.empty()) buffer.front() = '\0';
    a_bind_item target;
    target.type = wire_type::string;
    target.length = static_cast<uint32_t>(buffer.size());
    target.first_row.data = reinterpret_cast<uint8_t*>(buffer.data());
    return i_cs_ServerStringRequest(connection, status, selector, target);
}

worker_result i_cs_DeleteFile(c_client_connection& connection, a_request_status& status, const char* file_name) {
    return i_cs_StringRequest(connection, status, item_tag::delete_file, file_name);
}

worker_result i_cs_NeedsQuotes(c_client_connection& connection, a_request_status& status, const char* identifier) {
    return i_cs_StringRequest(connection, status, item_tag::needs_quotes, identifier);
}

worker_result i_cs_Disconnect(c_client_connection& connection) {
    a_request_status status{connection.client};
    worker_result result = i_cs_FinishPrefetch(connection, status, outstanding_prefetch::discard);
    if (result == worker_result::ok) result = send_disconnect(connection, status);
    if (result == worker_result::ok) result = i_cs_GetStatus(connection, status);
    if (in_step(result)) result = i_cs_ExpectItem(connection, status, item_tag::end);
    if (result == worker_result::ok) result = i_cs_CheckReplyDone(connection, status, result);
    if (result == worker_result::ok) i_cs_CloseConnection(connection, status);
    return result;
}

}  // namespace qv
