// The client's side of a Kerberos login, through a GSS-API library or through the system's security interface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "utils/bytes.h"
#include "utils/message_source.h"

namespace qv {

// Where one login's messages go. They explain every failure but that of an allocation.
struct KrbLog {
    template <class... Args>
    void write(msg number, const Args&... arguments) const {
        callback(msg_text(messages, number, arguments...));
    }

    const MessageSource& messages;
    std::function<void(std::string_view text)> callback;
};

// The security context of one login. It must end before the mechanism is unloaded.
class KrbContext {
public:
    KrbContext(const KrbContext&) = delete;
    KrbContext& operator=(const KrbContext&) = delete;
    virtual ~KrbContext() = default;

    // Makes the first token. The server must prove itself too, so a context that is complete at once has failed.
    [[nodiscard]] virtual bool start() = 0;

    // Replaces the token. False when the server's token is refused, which also ends the exchange.
    [[nodiscard]] virtual bool accept(Bytes server_token) = 0;

    // The token to send next; it may be empty.
    [[nodiscard]] Bytes token() const { return token_; }
    [[nodiscard]] bool continue_needed() const { return continue_needed_; }

protected:
    KrbContext(KrbLog log, std::string_view principal) : log_{std::move(log)}, principal_{principal} {}

    void set_outcome(Bytes token, bool continue_needed) {
        token_.assign(token.begin(), token.end());
        continue_needed_ = continue_needed;
    }

    const KrbLog log_;
    const std::string principal_;

private:
    std::vector<uint8_t> token_;
    bool continue_needed_ = false;
};

// Loads the GSS-API library of that name, by default gssapi64.dll, or for the name "SSPI" the system's interface. While
// one is loaded, all logins share it whatever they name. Each success is matched by one krb_unload.
[[nodiscard]] bool krb_load(std::optional<std::string_view> library_name, const KrbLog& log);
void krb_unload();

// A context that holds its first token for the server's principal. Null on failure, for an empty principal, and while
// nothing is loaded.
[[nodiscard]] std::unique_ptr<KrbContext> krb_start(const KrbLog& log, std::string_view principal);

}  // namespace qv
