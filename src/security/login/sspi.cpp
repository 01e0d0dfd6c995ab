#include "security/login/sspi.h"

namespace qv {
namespace {

SecBufferDesc descriptor_of(SecBuffer& token) {
    return {.ulVersion = SECBUFFER_VERSION, .cBuffers = 1, .pBuffers = &token};
}

}  // namespace

const SspiTable* sspi_function_table(const DynamicLibrary& library) {
    INIT_SECURITY_INTERFACE_A get_table = nullptr;
    return library.bind(get_table, "InitSecurityInterfaceA") ? get_table() : nullptr;
}

SspiState::~SspiState() {
    if (has_context_) table_.DeleteSecurityContext(&context_);
    if (has_credentials_) table_.FreeCredentialsHandle(&credentials_);
}

SECURITY_STATUS SspiState::acquire_credentials(const char* package) {
    TimeStamp expiry{};
    const SECURITY_STATUS status =
        table_.AcquireCredentialsHandleA(nullptr, const_cast<char*>(package), SECPKG_CRED_OUTBOUND, nullptr, nullptr,
                                         nullptr, nullptr, &credentials_, &expiry);
    has_credentials_ = !sspi_failed(status);
    return status;
}

SECURITY_STATUS SspiState::step(const SspiRequest& request, Bytes input, SecBuffer& output) {
    SecBuffer server_token{static_cast<ULONG>(input.size()), SECBUFFER_TOKEN, const_cast<uint8_t*>(input.data())};
    SecBufferDesc in = descriptor_of(server_token);
    SecBufferDesc out = descriptor_of(output);
    ULONG granted = 0;
    TimeStamp expiry{};
    const SECURITY_STATUS status = table_.InitializeSecurityContextA(
        &credentials_, has_context_ ? &context_ : nullptr, const_cast<char*>(request.target), request.requirements, 0,
        request.data_representation, has_context_ ? &in : nullptr, 0, &context_, &out, &granted, &expiry);
    if (sspi_failed(status)) return status;
    has_context_ = true;
    return complete_token(status, out);
}

SECURITY_STATUS SspiState::complete_token(SECURITY_STATUS status, SecBufferDesc& token) {
    if (status != SEC_I_COMPLETE_NEEDED && status != SEC_I_COMPLETE_AND_CONTINUE) return status;
    if (table_.CompleteAuthToken != nullptr) {
        const SECURITY_STATUS completed = table_.CompleteAuthToken(&context_, &token);
        if (sspi_failed(completed)) return completed;
    }
    return status == SEC_I_COMPLETE_NEEDED ? SEC_E_OK : SEC_I_CONTINUE_NEEDED;
}

}  // namespace qv
