/* secur32.dll with a Kerberos package that follows a script, for the Kerberos login through the system's interface,
 * which Wine's own package cannot serve: it does not allocate the tokens that it returns. The first token is "K1", the
 * server's answer must be "S1", and that completes the context. It writes its calls down. The variable QV_FAKE_SSPI
 * changes it:
 *   complete-at-once   the first step completes the context
 *   no-credentials     the first step fails for want of credentials
 *   incomplete         the function table has no FreeContextBuffer */
#include <windows.h>

#define SECURITY_WIN32
#include <security.h>
#include <sspi.h>
#include <stdio.h>
#include <string.h>

#include "../sspi_calls.h"

static SECURITY_STATUS SEC_ENTRY acquire(SEC_CHAR* principal, SEC_CHAR* package, ULONG use, void* logon, void* data,
                                         SEC_GET_KEY_FN get_key, void* argument, PCredHandle credentials,
                                         PTimeStamp expiry) {
    (void)logon;
    (void)data;
    (void)get_key;
    (void)argument;
    (void)expiry;
    note("AcquireCredentialsHandleA(%s,%s,%lu)", principal != NULL ? principal : "(none)", package, use);
    credentials->dwLower = credentials->dwUpper = 1;
    return SEC_E_OK;
}

static SECURITY_STATUS SEC_ENTRY initialize(PCredHandle credentials, PCtxtHandle context, SEC_CHAR* target,
                                            ULONG requirements, ULONG reserved, ULONG representation,
                                            PSecBufferDesc input, ULONG reserved2, PCtxtHandle new_context,
                                            PSecBufferDesc output, ULONG* attributes, PTimeStamp expiry) {
    (void)credentials;
    (void)reserved;
    (void)reserved2;
    (void)attributes;
    (void)expiry;
    const SecBuffer* in = input != NULL && input->cBuffers == 1 ? &input->pBuffers[0] : NULL;
    note("InitializeSecurityContextA(%s,%s,%#lx,%lu,%.*s)", context != NULL ? "context" : "(none)", target,
         requirements, representation, in != NULL ? (int)in->cbBuffer : 0, in != NULL ? (char*)in->pvBuffer : "");
    SecBuffer* out = output != NULL && output->cBuffers == 1 ? &output->pBuffers[0] : NULL;
    if (out == NULL || (requirements & ISC_REQ_ALLOCATE_MEMORY) == 0) return SEC_E_INSUFFICIENT_MEMORY;
    out->cbBuffer = 0;
    out->pvBuffer = NULL;
    if (context != NULL) {
        return in != NULL && in->cbBuffer == 2 && memcmp(in->pvBuffer, "S1", 2) == 0 ? SEC_E_OK : SEC_E_LOGON_DENIED;
    }
    if (mode_is("no-credentials")) return SEC_E_NO_CREDENTIALS;
    out->pvBuffer = LocalAlloc(LMEM_FIXED, 2);
    memcpy(out->pvBuffer, "K1", 2);
    out->cbBuffer = 2;
    new_context->dwLower = new_context->dwUpper = 2;
    return mode_is("complete-at-once") ? SEC_E_OK : SEC_I_CONTINUE_NEEDED;
}

static SECURITY_STATUS SEC_ENTRY free_buffer(void* buffer) {
    note("FreeContextBuffer");
    LocalFree(buffer);
    return SEC_E_OK;
}

static SECURITY_STATUS SEC_ENTRY free_credentials(PCredHandle credentials) {
    (void)credentials;
    note("FreeCredentialsHandle");
    return SEC_E_OK;
}

static SECURITY_STATUS SEC_ENTRY delete_context(PCtxtHandle context) {
    (void)context;
    note("DeleteSecurityContext");
    return SEC_E_OK;
}

__declspec(dllexport) PSecurityFunctionTableA SEC_ENTRY InitSecurityInterfaceA(void) {
    static SecurityFunctionTableA table;
    table.dwVersion = SECURITY_SUPPORT_PROVIDER_INTERFACE_VERSION;
    table.AcquireCredentialsHandleA = acquire;
    table.FreeCredentialsHandle = free_credentials;
    table.InitializeSecurityContextA = initialize;
    table.DeleteSecurityContext = delete_context;
    table.FreeContextBuffer = mode_is("incomplete") ? NULL : free_buffer;
    return &table;
}
