#include "streams/streams.h"

namespace qv {

app_connect_result StrmSendAppConnect(c_strm_sconn& connection, const AppConnect& request, AppConnect& reply) {
    return connection.exchange_app_connect(request, reply);
}

bool StrmVerifyAppConnectPkt(const c_strm_sconn& connection, Bytes record) {
    return connection.verify_app_connect(record);
}

void StrmDisconnect(c_strm_sconn& connection) {
    connection.close(close_mode::quiet);
    StrmDrain(connection);
    connection.release();
}

void StrmAbort(c_strm_sconn& connection) {
    connection.close(close_mode::abort);
    connection.release();
}

bool StrmDrain(c_strm_sconn& connection) {
    StreamItem item;
    for (;;) {
        const stream_result result = connection.receive(item);
        if (result == stream_result::ok) continue;
        if (result != stream_result::nothing_received) return result == stream_result::closed;
        if (!connection.notifier().wait(connection.transport().timeout())) return false;
    }
}

void StrmSetLivenessTimeout(c_strm_sconn& connection, int16_t seconds) {
    connection.set_liveness_timeout(seconds);
}

void StrmStartLiveness(c_strm_sconn& connection) {
    connection.start_liveness();
}

bool StrmCheckPeerAlive(c_strm_sconn& connection) {
    return connection.check_peer_alive();
}

bool StrmSetEncryption(c_strm_sconn& connection, const c_encryption_spec& spec) {
    return connection.set_encryption(spec);
}

bool StrmStartTls(c_strm_sconn& connection) {
    return connection.tls_handshake();
}

stream_indicator StrmGetInd(const c_strm_sconn& connection) {
    return connection.indicator();
}

TransportAddress StrmGetConnAddress(const c_strm_sconn& connection) {
    return connection.transport().address_record();
}

std::string StrmGetPeerAddressText(const c_strm_sconn& connection) {
    return connection.port().address_text(connection.transport().peer_address());
}

bool StrmIsDefaultServer(const c_strm_sconn& connection) {
    return connection.transport().is_default_server();
}

std::optional<std::string> StrmGetConnLabel(const c_strm_sconn& connection) {
    return connection.label();
}

void StrmSetConnLabel(c_strm_sconn& connection, std::string_view label) {
    connection.set_label(label);
}

void* StrmGetMessageContext(const c_strm_sconn& connection) {
    return connection.message_context();
}

void StrmSetMessageContext(c_strm_sconn& connection, void* context) {
    connection.set_message_context(context);
}

ServerMessageCallback StrmGetMessageCallback(const c_strm_sconn& connection) {
    return connection.link_manager().message_callback();
}

void StrmServiceConn(c_strm_sconn& connection) {
    connection.transport().service();
}

void StrmOpenPacketDump(c_strm_sconn& connection, std::optional<std::string_view> directory) {
    if (directory) connection.open_trace(*directory);
}

void StrmClosePacketDump(c_strm_sconn& connection) {
    connection.trace().close();
}

}  // namespace qv
