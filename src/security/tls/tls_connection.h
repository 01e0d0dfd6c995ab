#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "security/tls/tls_session.h"
#include "utils/bytes.h"

namespace qv {

// What the server's certificate must be signed by and must name. The texts are terminated, or null when left out.
struct CertificateDemands {
    const char* trusted_file = nullptr;
    const char* company = nullptr;
    const char* unit = nullptr;
    const char* name = nullptr;
};

// TLS on one transport connection. Every thread that uses it holds a reference; the provider does the locking. While
// the provider is not bound it calls nothing, and answers `not_bound`.
class TlsConnection final : public RefCounted {
public:
    TlsConnection(void* context, TlsSession& session, std::unique_ptr<TlsError> error);

    [[nodiscard]] bool callable() const { return provider_.bound() && handle_ != nullptr; }

    [[nodiscard]] tls_result set_trusted_cert_file(const CertificateDemands& demands);
    void set_handshake_timeout(int32_t seconds);
    [[nodiscard]] tls_result do_handshake();
    [[nodiscard]] bool done_handshake() const;

    [[nodiscard]] tls_result write(Bytes plain);
    [[nodiscard]] tls_result receive_bytes(Bytes raw);

    // Cuts the buffer to what was delivered, which may be something even with `no_data`.
    [[nodiscard]] tls_result read(MutableBytes& buffer);

    void shut_down();

    [[nodiscard]] std::optional<std::string> error_text() const { return error_->text(); }

private:
    ~TlsConnection() override;

    template <class Entry, class... Args>
    [[nodiscard]] tls_result call(Entry entry, Args... arguments) const {
        return callable() ? tls_result{entry(handle_, arguments...)} : tls_result::not_bound;
    }

    const TlsInterface& provider_;
    const Ref<TlsSession> session_;
    const std::unique_ptr<TlsError> error_;
    qv_tls_connection* handle_ = nullptr;
};

}  // namespace qv
