#pragma once

#include "qvtls.h"
#include "security/provider/crypto_interface.h"

namespace qv {

struct TlsEntries {
    decltype(&::CreateTlsSession) CreateTlsSession = nullptr;
    decltype(&::DestroyTlsSession) DestroyTlsSession = nullptr;
    decltype(&::TlsSessionInit) TlsSessionInit = nullptr;
    decltype(&::TlsSessionSetCertFile) TlsSessionSetCertFile = nullptr;
    decltype(&::TlsSessionGetCertPassword) TlsSessionGetCertPassword = nullptr;
    decltype(&::TlsSessionSetInitError) TlsSessionSetInitError = nullptr;
    decltype(&::TlsSessionGetInitError) TlsSessionGetInitError = nullptr;
    decltype(&::CreateTlsConnection) CreateTlsConnection = nullptr;
    decltype(&::DestroyTlsConnection) DestroyTlsConnection = nullptr;
    decltype(&::TlsConnectionDoHandshake) TlsConnectionDoHandshake = nullptr;
    decltype(&::TlsConnectionSetHandshakeTimeout) TlsConnectionSetHandshakeTimeout = nullptr;
    decltype(&::TlsConnectionWrite) TlsConnectionWrite = nullptr;
    decltype(&::TlsConnectionRead) TlsConnectionRead = nullptr;
    decltype(&::TlsConnectionBytesAvailable) TlsConnectionBytesAvailable = nullptr;
    decltype(&::TlsConnectionReceiveBytes) TlsConnectionReceiveBytes = nullptr;
    decltype(&::TlsConnectionSetTrustedCertFile) TlsConnectionSetTrustedCertFile = nullptr;
    decltype(&::TlsConnectionSetTrustedCert) TlsConnectionSetTrustedCert = nullptr;
    decltype(&::TlsConnectionDoneHandshake) TlsConnectionDoneHandshake = nullptr;
    decltype(&::TlsConnectionShutDown) TlsConnectionShutDown = nullptr;
    decltype(&::CreateTlsError) CreateTlsError = nullptr;
    decltype(&::CreateTlsErrorWithSize) CreateTlsErrorWithSize = nullptr;
    decltype(&::GetTlsErrorId) GetTlsErrorId = nullptr;
    decltype(&::DestroyTlsError) DestroyTlsError = nullptr;
    decltype(&::GetTlsErrorArg) GetTlsErrorArg = nullptr;
    decltype(&::GetTlsErrorCode) GetTlsErrorCode = nullptr;
    decltype(&::InitTlsDLL) InitTlsDLL = nullptr;
    decltype(&::FiniTlsDLL) FiniTlsDLL = nullptr;
    decltype(&::SetMutexFuncs) SetMutexFuncs = nullptr;
    decltype(&::GetDllVersionNumber) GetDllVersionNumber = nullptr;
};

// The entry points of a TLS provider's file.
class TlsInterface final : public CryptoInterface {
public:
    explicit TlsInterface(const CryptoLibrary& library) : CryptoInterface{library} {}

    const TlsEntries* operator->() const { return &entries_; }

private:
    [[nodiscard]] bool bind() override;
    void unbind() override;

    TlsEntries entries_;
};

}  // namespace qv
