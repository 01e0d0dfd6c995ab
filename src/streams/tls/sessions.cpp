#include "streams/tls/sessions.h"

#include "security/provider/providers.h"
#include "streams/host.h"
#include "streams/tls/services.h"
#include "utils/message_ids.h"

namespace qv {
namespace {

provider_kind tls_kind_for_encryption(encryption_type type) {
    switch (type) {
        case encryption_type::ecc_tls: return provider_kind::ecc_tls;
        case encryption_type::rsa_tls: return provider_kind::rsa_tls;
        case encryption_type::rsa_tls_fips: return provider_kind::rsa_tls_fips;
        default: return provider_kind::none;
    }
}

certificate_kind certificates_for(provider_kind kind) {
    return kind == provider_kind::ecc_tls ? certificate_kind::ecc : certificate_kind::rsa;
}

std::string unavailable_text(provider_kind kind) {
    const char* file = crypto_library_file(kind);
    return strm_msg_text(msg::tls_provider_unavailable, file != nullptr ? file : "");
}

}  // namespace

TlsSessions::~TlsSessions() {
    for (auto& [kind, session] : sessions_) {
        session.reset();
        crypto_library_unload(kind);
    }
}

Ref<TlsSession> TlsSessions::session_for(encryption_type type, const DebugLogClient* log) {
    const provider_kind kind = tls_kind_for_encryption(type);
    const Locked guard{lock_};
    if (!sessions_.contains(kind)) {
        if (const std::optional<std::string> failure = load_tls_library(kind)) {
            strm_host_log_text(log, *failure);
            return nullptr;
        }
    }
    const Ref<TlsSession>& session = sessions_[kind];
    return session->init_error() ? nullptr : session;
}

std::optional<std::string> TlsSessions::load_tls_library(provider_kind kind) {
    if (crypto_library_load(kind) != crypto_result::ok) return unavailable_text(kind);

    Ref<TlsSession> session = try_make_ref<TlsSession>(kind, certificates_for(kind));
    const std::unique_ptr<TlsError> error =
        session && !session->init_error() ? session->create_error(strm_message_source()) : nullptr;
    if (!error) {
        session.reset();
        crypto_library_unload(kind);
        return unavailable_text(kind);
    }

    // It is kept even when its initialisation fails: from then on its provider says whether it can be used.
    sessions_[kind] = session;
    if (session->init(tls_os_services, *error, &client_) != tls_result::ok) return error->text().value_or("");
    return std::nullopt;
}

}  // namespace qv
