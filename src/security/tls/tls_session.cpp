#include "security/tls/tls_session.h"

#include <utility>

#include "security/provider/providers.h"
#include "security/tls/tls_connection.h"
#include "utils/flags.h"
#include "utils/memory.h"

namespace qv {

TlsSession::TlsSession(provider_kind kind, certificate_kind certificates)
    : provider_{kind == provider_kind::ecc_tls ? tls_ecc_interface : tls_rsa_interface} {
    if (provider_.bound()) handle_ = provider_->CreateTlsSession(to_underlying(certificates), QV_TLS_ROLE_CLIENT);
}

TlsSession::~TlsSession() {
    if (callable()) provider_->DestroyTlsSession(handle_);
}

tls_result TlsSession::init(const qv_tls_services& services, TlsError& error, void* context) {
    if (!callable()) return tls_result::not_bound;
    return tls_result{provider_->TlsSessionInit(handle_, &services, error.handle(), context)};
}

bool TlsSession::init_error() const {
    return !callable() || provider_->TlsSessionGetInitError(handle_) != QV_TLS_OK;
}

std::unique_ptr<TlsError> TlsSession::create_error(const MessageSource* messages) const {
    std::unique_ptr<TlsError> error = try_new<TlsError>(provider_, messages);
    return error && error->handle() != nullptr ? std::move(error) : nullptr;
}

Ref<TlsConnection> TlsSession::create_connection(void* context, std::unique_ptr<TlsError> error) {
    if (!callable() || !error) return nullptr;
    Ref<TlsConnection> connection = try_make_ref<TlsConnection>(context, *this, std::move(error));
    return connection && connection->callable() ? connection : nullptr;
}

}  // namespace qv
