#pragma once

#include <atomic>
#include <cstdint>

#include "security/tls/tls_connection.h"
#include "streams/transport_connection.h"
#include "utils/os/lock.h"

namespace qv {

// TLS for a transport connection whose link is a stream of bytes. The connecting thread starts it and shakes hands; the
// rest is for any thread. Failures are explained in the transport's log.
class TransportTls {
public:
    explicit TransportTls(c_strm_conn& transport) : transport_{transport} {}

    // Prepares for the transport's encryption, with the certificate options that come with it.
    [[nodiscard]] bool start(TlsSessions& sessions);

    // A failure ends TLS.
    [[nodiscard]] bool handshake(int16_t timeout_seconds);

    // From the start of the handshake on and for good: nothing may then be sent but through write().
    [[nodiscard]] bool started() const { return started_; }

    [[nodiscard]] bool write(Bytes plain);

    // Takes raw bytes of the peer. True when there may be something to read.
    [[nodiscard]] bool receive(Bytes raw);

    // The part of the buffer that could be filled without waiting.
    [[nodiscard]] Bytes read(MutableBytes buffer);

    void shut_down();

    // From now on writes fail and received bytes are dropped. The provider's objects go when their last user returns.
    void end();

private:
    [[nodiscard]] Ref<TlsConnection> connection() const;
    void set_connection(Ref<TlsConnection> connection);
    [[nodiscard]] bool apply_options(TlsConnection& connection) const;

    // Logs the provider's text unless the result is `ok`.
    bool check(const TlsConnection& connection, tls_result result) const;

    c_strm_conn& transport_;
    std::atomic<bool> started_ = false;
    mutable CriticalSection lock_;  // guards only the reference, and is never held in a call of the provider
    Ref<TlsConnection> connection_;
};

}  // namespace qv
