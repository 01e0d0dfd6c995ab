#pragma once

#include <map>
#include <optional>
#include <string>

#include "parameters/encryption_spec.h"
#include "security/tls/tls_session.h"
#include "utils/os/lock.h"

namespace qv {

class c_strm_client;
class DebugLogClient;

// A streams client's TLS sessions, one for each kind of encryption that has been asked for. Each keeps its provider
// loaded, so they must outlive the client's connections.
class TlsSessions {
public:
    explicit TlsSessions(c_strm_client& client) : client_{client} {}
    ~TlsSessions();

    // The session for this type, whose provider is loaded on first use. Null when it is unusable; only the call that
    // tries to load the provider writes why to the log. For any thread.
    [[nodiscard]] Ref<TlsSession> session_for(encryption_type type, const DebugLogClient* log);

private:
    // Under the lock. Returns why it failed, if it did.
    [[nodiscard]] std::optional<std::string> load_tls_library(provider_kind kind);

    c_strm_client& client_;
    CriticalSection lock_;
    std::map<provider_kind, Ref<TlsSession>> sessions_;
};

}  // namespace qv
