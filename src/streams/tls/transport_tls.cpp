#include "streams/tls/transport_tls.h"

#include <utility>

#include "parameters/parse_error.h"
#include "streams/tls/sessions.h"
#include "utils/message_ids.h"

namespace qv {
namespace {

CertificateDemands demands_of(const a_keyword_set& options) {
    const auto text = [&options](tls_option option) {
        const std::optional<std::string_view> value = options.get(option);
        return value ? value->data() : nullptr;
    };
    return {.trusted_file = text(tls_option::trusted_certificates),
            .company = text(tls_option::certificate_company),
            .unit = text(tls_option::certificate_unit),
            .name = text(tls_option::certificate_name)};
}

}  // namespace

Ref<TlsConnection> TransportTls::connection() const {
    const Locked guard{lock_};
    return connection_;
}

void TransportTls::set_connection(Ref<TlsConnection> connection) {
    const Locked guard{lock_};
    std::swap(connection_, connection);
}

bool TransportTls::check(const TlsConnection& connection, tls_result result) const {
    if (result == tls_result::ok) return true;
    if (const Ref<DebugLogClient> log = transport_.trace(); strm_log_enabled(log.get())) {
        strm_host_log_text(log.get(), connection.error_text().value_or(""));
    }
    return false;
}

bool TransportTls::start(TlsSessions& sessions) {
    const Ref<TlsSession> session = sessions.session_for(transport_.encryption().type, transport_.trace().get());
    if (!session) return false;
    Ref<TlsConnection> created = session->create_connection(&transport_, session->create_error(strm_message_source()));
    if (!created || !apply_options(*created)) return false;
    set_connection(std::move(created));
    return true;
}

bool TransportTls::apply_options(TlsConnection& connection) const {
    a_keyword_set options;
    const parse_result parsed = tls_options_parse(transport_.encryption().options, options);
    if (parsed == parse_result::ok) return check(connection, connection.set_trusted_cert_file(demands_of(options)));

    if (const MessageSource* messages = strm_message_source()) {
        strm_host_log_text(transport_.trace().get(), conn_parms_report_error(parsed, options, *messages));
    }
    return false;
}

bool TransportTls::handshake(int16_t timeout_seconds) {
    const Ref<DebugLogClient> log = transport_.trace();
    strm_log_msg_if_enabled(log.get(), msg::tls_handshake_begins);

    bool succeeded = false;
    if (const Ref<TlsConnection> tls = connection()) {
        tls->set_handshake_timeout(timeout_seconds);
        started_ = true;
        succeeded = check(*tls, tls->do_handshake());
    }
    strm_log_msg_if_enabled(log.get(), succeeded ? msg::tls_handshake_succeeded : msg::tls_handshake_failed);
    if (!succeeded) end();
    return succeeded;
}

bool TransportTls::write(Bytes plain) {
    const Ref<TlsConnection> tls = connection();
    return tls && check(*tls, tls->write(plain));
}

bool TransportTls::receive(Bytes raw) {
    const Ref<TlsConnection> tls = connection();
    return tls && check(*tls, tls->receive_bytes(raw)) && tls->done_handshake();
}

Bytes TransportTls::read(MutableBytes buffer) {
    const Ref<TlsConnection> tls = connection();
    if (!tls) return {};
    if (const tls_result result = tls->read(buffer); result != tls_result::no_data) check(*tls, result);
    return buffer;
}

void TransportTls::shut_down() {
    if (const Ref<TlsConnection> tls = connection()) tls->shut_down();
}

void TransportTls::end() {
    set_connection(nullptr);
}

}  // namespace qv
