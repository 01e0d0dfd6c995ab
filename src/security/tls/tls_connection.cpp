#include "security/tls/tls_connection.h"

#include <algorithm>
#include <utility>

namespace qv {

TlsConnection::TlsConnection(void* context, TlsSession& session, std::unique_ptr<TlsError> error)
    : provider_{session.provider()}, session_{session}, error_{std::move(error)} {
    if (provider_.bound()) handle_ = provider_->CreateTlsConnection(context, session.handle(), error_->handle());
}

TlsConnection::~TlsConnection() {
    if (callable()) provider_->DestroyTlsConnection(handle_);
}

tls_result TlsConnection::set_trusted_cert_file(const CertificateDemands& demands) {
    return call(provider_->TlsConnectionSetTrustedCertFile, demands.trusted_file, demands.company, demands.unit,
                demands.name);
}

void TlsConnection::set_handshake_timeout(int32_t seconds) {
    if (callable()) provider_->TlsConnectionSetHandshakeTimeout(handle_, seconds);
}

tls_result TlsConnection::do_handshake() {
    return call(provider_->TlsConnectionDoHandshake);
}

bool TlsConnection::done_handshake() const {
    return callable() && provider_->TlsConnectionDoneHandshake(handle_) != 0;
}

tls_result TlsConnection::write(Bytes plain) {
    return call(provider_->TlsConnectionWrite, plain.data(), plain.size());
}

tls_result TlsConnection::receive_bytes(Bytes raw) {
    return call(provider_->TlsConnectionReceiveBytes, raw.data(), raw.size());
}

tls_result TlsConnection::read(MutableBytes& buffer) {
    size_t length = buffer.size();
    const tls_result result = call(provider_->TlsConnectionRead, buffer.data(), &length);
    const bool failed = result != tls_result::ok && result != tls_result::no_data;
    buffer = buffer.first(failed ? 0 : std::min(length, buffer.size()));
    return result;
}

void TlsConnection::shut_down() {
    if (callable()) provider_->TlsConnectionShutDown(handle_);
}

}  // namespace qv
