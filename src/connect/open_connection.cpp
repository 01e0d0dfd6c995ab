#include "connect/open_connection.h"

#include <string>
#include <utility>

#include "connect/connect_errors.h"
#include "connect/connect_log.h"
#include "connect/terms.h"
#include "parameters/conn_parms.h"
#include "parameters/encryption_spec.h"
#include "streams/streams.h"
#include "utils/message_ids.h"
#include "utils/os/clock.h"

namespace qv {
namespace {

constexpr uint32_t retry_pause_ms = 500;
constexpr uint64_t ms_per_second = 1000;

// Gives a started stream, or else null and perhaps an error text.
link_connect_result SQLPresOpen(const a_open_context& context, c_strm_sconn*& stream, std::string& error) {
    c_strm_link_mgr& links = context.client.transport().link_manager();
    const link_connect_result result = links.connect(context.parms, error, &context.log, stream);
    if (result != link_connect_result::connected) return result;

    if (!stream->start()) {
        StrmAbort(*std::exchange(stream, nullptr));
        error = msg_text(context.client.messages, msg::link_connect_failed);
        return link_connect_result::failed;
    }
    StrmOpenPacketDump(*stream, conn_parm_get(context.parms, conn_keyword::PktDump));
    return result;
}

link_connect_result open_with_retries(const a_open_context& context, c_strm_sconn*& stream, std::string& error) {
    const uint64_t limit_ms = conn_parm_get_num(context.parms, conn_keyword::RetryConnectionTimeout) * ms_per_second;
    const uint64_t began = tick_clock_ms();
    for (;;) {
        const link_connect_result result = SQLPresOpen(context, stream, error);
        if (result != link_connect_result::no_server || tick_clock_ms() - began >= limit_ms) return result;
        context.log.write(msg::connect_retrying);
        sleep_ms(retry_pause_ms);
    }
}

// Null when there is none; every reason but the lack of a server is recorded.
c_strm_sconn* open_stream(const a_open_context& context, a_request_status& status) {
    c_strm_sconn* stream = nullptr;
    std::string error;
    const link_connect_result result = open_with_retries(context, stream, error);
    if (result == link_connect_result::connected || result == link_connect_result::no_server) return stream;

    if (error.empty()) {
        record_with_reason(status, sqlcode::connection_failed, msg::open_failed_with_code, result);
    } else {
        record_with_arguments(status, sqlcode::connection_failed, {error});
    }
    return nullptr;
}

}  // namespace

Ref<c_client_connection> i_cs_ApplicationConnect(const a_open_context& context, a_request_status& status) {
    c_encryption_spec encryption;
    if (conn_parm_is_set(context.parms, conn_keyword::Encryption) &&
        !conn_parms_get_encryption(context.parms, encryption)) {
        record_with_reason(status, sqlcode::connection_failed, msg::encryption_not_recognised, encryption.bad_value);
        return nullptr;
    }

    c_strm_sconn* const stream = open_stream(context, status);
    if (stream == nullptr) return nullptr;
    if (const auto name = conn_parm_get(context.parms, conn_keyword::ConnectionName)) StrmSetConnLabel(*stream, *name);

    Ref<c_client_connection> connection = i_cs_NewConnection(*stream, context.client, status.owner);
    if (!agree_terms(*connection, context, encryption, status)) {
        i_cs_CloseConnection(*connection, status);
        return nullptr;
    }
    if (status.has_warning()) i_cs_LogConnectError(context.log, status);
    connection->log = Ref{context.log};
    return connection;
}

Ref<c_client_connection> i_cs_OpenConnection(const a_open_context& context, a_request_status& status) {
    if (context.client.create_transport(nullptr)) return i_cs_ApplicationConnect(context, status);
    request_status_set_error(status, sqlcode::client_out_of_memory);
    return nullptr;
}

}  // namespace qv
