// The system's security interface, as the NTLM and Kerberos logins both use it.
#pragma once

#include <windows.h>

#define SECURITY_WIN32
#include <sspi.h>

#include "utils/bytes.h"
#include "utils/os/library.h"

namespace qv {

using SspiTable = SecurityFunctionTableA;

// Null when the library has none.
[[nodiscard]] const SspiTable* sspi_function_table(const DynamicLibrary& library);

[[nodiscard]] constexpr bool sspi_failed(SECURITY_STATUS status) {
    return status < 0;
}

// What a login asks of its package, the same in every step.
struct SspiRequest {
    const char* target;
    ULONG requirements;
    ULONG data_representation;
};

// The credentials and the security context of one login. The table's library must outlive it.
class SspiState {
public:
    explicit SspiState(const SspiTable& table) : table_{table} {}
    SspiState(const SspiState&) = delete;
    SspiState& operator=(const SspiState&) = delete;
    ~SspiState();

    [[nodiscard]] bool has_credentials() const { return has_credentials_; }

    // Those of the user who runs the thread.
    [[nodiscard]] SECURITY_STATUS acquire_credentials(const char* package);

    // One step of the exchange; the first takes no input. A token that needs completing is completed, and the status is
    // then SEC_I_CONTINUE_NEEDED or SEC_E_OK like that of any other.
    [[nodiscard]] SECURITY_STATUS step(const SspiRequest& request, Bytes input, SecBuffer& output);

private:
    [[nodiscard]] SECURITY_STATUS complete_token(SECURITY_STATUS status, SecBufferDesc& token);

    const SspiTable& table_;
    CredHandle credentials_{};
    CtxtHandle context_{};
    bool has_credentials_ = false;
    bool has_context_ = false;
};

}  // namespace qv
