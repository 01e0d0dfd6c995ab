#pragma once

#include <cstdint>
#include <memory>

#include "security/provider/crypto_library.h"
#include "security/tls/tls_error.h"
#include "utils/ref.h"

namespace qv {

class TlsConnection;

enum class certificate_kind : uint32_t { ecc = QV_TLS_CERTIFICATE_ECC, rsa = QV_TLS_CERTIFICATE_RSA };

// What the client connections through one provider share. It calls nothing while that provider is not bound.
class TlsSession final : public RefCounted {
public:
    TlsSession(provider_kind kind, certificate_kind certificates);

    // The services must outlive the session.
    [[nodiscard]] tls_result init(const qv_tls_services& services, TlsError& error, void* context);

    // True when the session cannot be used.
    [[nodiscard]] bool init_error() const;

    // These are null when memory is exhausted, be it ours or the provider's. The context is for the send service.
    [[nodiscard]] std::unique_ptr<TlsError> create_error(const MessageSource* messages) const;
    [[nodiscard]] Ref<TlsConnection> create_connection(void* context, std::unique_ptr<TlsError> error);

    [[nodiscard]] const TlsInterface& provider() const { return provider_; }
    [[nodiscard]] qv_tls_session* handle() const { return handle_; }

private:
    ~TlsSession() override;

    [[nodiscard]] bool callable() const { return provider_.bound() && handle_ != nullptr; }

    const TlsInterface& provider_;
    qv_tls_session* handle_ = nullptr;
};

}  // namespace qv
