#include "security/provider/tls_interface.h"

#include "security/provider/crypto_library.h"

namespace qv {
namespace {

// A provider is given no process-wide lock; it makes its own through the services of its session.
void tls_mutex_lock() {}
void tls_mutex_unlock() {}

bool find_entries(TlsEntries& entries, const CryptoLibrary& library) {
#define QV_BIND(name) library.get_entry(entries.name, #name)
    return QV_BIND(CreateTlsSession) && QV_BIND(DestroyTlsSession) && QV_BIND(TlsSessionInit) &&
           QV_BIND(TlsSessionSetCertFile) && QV_BIND(TlsSessionGetCertPassword) && QV_BIND(TlsSessionSetInitError) &&
           QV_BIND(TlsSessionGetInitError) && QV_BIND(CreateTlsConnection) && QV_BIND(DestroyTlsConnection) &&
           QV_BIND(TlsConnectionDoHandshake) && QV_BIND(TlsConnectionSetHandshakeTimeout) &&
           QV_BIND(TlsConnectionWrite) && QV_BIND(TlsConnectionRead) && QV_BIND(TlsConnectionBytesAvailable) &&
           QV_BIND(TlsConnectionReceiveBytes) && QV_BIND(TlsConnectionSetTrustedCertFile) &&
           QV_BIND(TlsConnectionSetTrustedCert) && QV_BIND(TlsConnectionDoneHandshake) &&
           QV_BIND(TlsConnectionShutDown) && QV_BIND(CreateTlsError) && QV_BIND(CreateTlsErrorWithSize) &&
           QV_BIND(GetTlsErrorId) && QV_BIND(DestroyTlsError) && QV_BIND(GetTlsErrorArg) && QV_BIND(GetTlsErrorCode) &&
           QV_BIND(InitTlsDLL) && QV_BIND(FiniTlsDLL) && QV_BIND(SetMutexFuncs) && QV_BIND(GetDllVersionNumber);
#undef QV_BIND
}

}  // namespace

bool TlsInterface::bind() {
    TlsEntries found;
    if (!find_entries(found, library()) || found.InitTlsDLL(fips_mode()) != initialised) return false;
    found.GetDllVersionNumber();
    found.SetMutexFuncs(tls_mutex_lock, tls_mutex_unlock);
    entries_ = found;
    return true;
}

void TlsInterface::unbind() {
    entries_.FiniTlsDLL();
    entries_ = {};
}

}  // namespace qv
