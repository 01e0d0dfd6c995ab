#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "security/provider/tls_interface.h"

namespace qv {

class MessageSource;

// A provider has further results of its own, all of them failures.
enum class tls_result : int32_t { ok = QV_TLS_OK, no_data = QV_TLS_NO_DATA, not_bound = 11 };

// Where a provider records why a call failed: as the number of one of our messages, with one argument.
class TlsError {
public:
    // Without a message source every text is empty.
    TlsError(const TlsInterface& provider, const MessageSource* messages);
    TlsError(const TlsError&) = delete;
    TlsError& operator=(const TlsError&) = delete;
    ~TlsError();

    // Null when the provider made none.
    [[nodiscard]] qv_tls_error* handle() const { return handle_; }

    // Empty when there is no error; nothing when the provider is not bound.
    [[nodiscard]] std::optional<std::string> text() const;

private:
    const TlsInterface& provider_;
    const MessageSource* messages_;
    qv_tls_error* const handle_;
};

}  // namespace qv
