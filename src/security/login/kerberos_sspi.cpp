// Kerberos through the system's security interface.
#include <array>
#include <cstdio>

#include "security/login/kerberos_mechanism.h"
#include "security/login/sspi.h"
#include "utils/memory.h"
#include "utils/message_ids.h"

namespace qv {
namespace {

constexpr ULONG requirements = ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_MUTUAL_AUTH | ISC_REQ_REPLAY_DETECT;

std::string status_text(SECURITY_STATUS status) {
    constexpr DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK;
    MessageBuffer text{};
    if (FormatMessageA(flags, nullptr, status, 0, text.data(), text.size(), nullptr) == 0) {
        std::snprintf(text.data(), text.size(), "0x%08xh", static_cast<unsigned>(status));
    }
    return text.data();
}

class SspiContext final : public KrbContext {
public:
    SspiContext(const SspiTable& table, const KrbLog& log, std::string_view principal)
        : KrbContext{log, principal}, table_{table}, state_{table} {}

    bool start() override {
        const SECURITY_STATUS acquired = state_.acquire_credentials("Kerberos");
        if (sspi_failed(acquired)) return fail("AcquireCredentialHandle", acquired);
        const SECURITY_STATUS status = step({});
        return continue_needed() || fail("InitializeSecurityContext (1)", status);
    }

    bool accept(Bytes server_token) override {
        const SECURITY_STATUS status = step(server_token);
        return !sspi_failed(status) || fail("InitializeSecurityContext (2)", status);
    }

private:
    SECURITY_STATUS step(Bytes input) {
        SecBuffer output{0, SECBUFFER_TOKEN, nullptr};
        const SECURITY_STATUS status =
            state_.step({principal_.c_str(), requirements, SECURITY_NETWORK_DREP}, input, output);
        const auto* token = static_cast<const uint8_t*>(output.pvBuffer);
        set_outcome({token, token != nullptr ? output.cbBuffer : 0}, status == SEC_I_CONTINUE_NEEDED);
        if (token != nullptr) table_.FreeContextBuffer(output.pvBuffer);
        return status;
    }

    [[nodiscard]] bool fail(std::string_view call, SECURITY_STATUS status) const {
        log_.write(msg::kerberos_call_failed, call, status_text(status));
        return false;
    }

    const SspiTable& table_;
    SspiState state_;
};

class SspiMechanism final : public KrbMechanism {
public:
    explicit SspiMechanism(const SspiTable& table) : table_{table} {}

    [[nodiscard]] std::unique_ptr<KrbContext> create_context(const KrbLog& log,
                                                             std::string_view principal) const override {
        return try_new<SspiContext>(table_, log, principal);
    }

private:
    const SspiTable& table_;
};

}  // namespace

// A table without the entries that a login calls counts as no table: calling an empty entry would end the process.
std::unique_ptr<KrbMechanism> krb_bind_sspi(const DynamicLibrary& library) {
    const SspiTable* table = sspi_function_table(library);
    const bool usable = table != nullptr && table->AcquireCredentialsHandleA != nullptr &&
                        table->InitializeSecurityContextA != nullptr && table->FreeContextBuffer != nullptr &&
                        table->DeleteSecurityContext != nullptr && table->FreeCredentialsHandle != nullptr;
    return usable ? std::make_unique<SspiMechanism>(*table) : nullptr;
}

}  // namespace qv
