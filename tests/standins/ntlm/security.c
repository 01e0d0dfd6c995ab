/* security.dll with an NTLM package that plays a whole exchange by a script of its own: the first token is "NEG", the
 * server's challenge must be "CHAL", and the answer to it is "AUTH". It writes its calls down. The variable
 * QV_FAKE_SSPI changes it:
 *   big-token               the package's tokens may be longer than 65535 bytes
 *   complete-and-continue   the answer to the challenge needs completing, and one more round: "MORE" gets "LAST"
 *   no-credentials          the user has no credentials */
#include <windows.h>

#define SECURITY_WIN32
#include <security.h>
#include <sspi.h>
#include <stdio.h>
#include <string.h>

#include "../sspi_calls.h"

enum { usual_max_token = 2888, big_max_token = 70000 };

static SecPkgInfoA ntlm = {0, 1, 0, usual_max_token, "NTLM", "a script"};

static SECURITY_STATUS SEC_ENTRY query_package(SEC_CHAR* name, PSecPkgInfoA* info) {
    note("QuerySecurityPackageInfoA(%s)", name);
    if (strcmp(name, "NTLM") != 0) return SEC_E_SECPKG_NOT_FOUND;
    ntlm.cbMaxToken = mode_is("big-token") ? big_max_token : usual_max_token;
    *info = &ntlm;
    return SEC_E_OK;
}

static SECURITY_STATUS SEC_ENTRY enumerate_packages(ULONG* count, PSecPkgInfoA* packages) {
    *count = 1;
    *packages = &ntlm;
    return SEC_E_OK;
}

static SECURITY_STATUS SEC_ENTRY free_buffer(void* buffer) {
    note("FreeContextBuffer(%s)", buffer == &ntlm ? "package" : "other");
    return SEC_E_OK;
}

static SECURITY_STATUS SEC_ENTRY acquire(SEC_CHAR* principal, SEC_CHAR* package, ULONG use, void* logon, void* data,
                                         SEC_GET_KEY_FN get_key, void* argument, PCredHandle credentials,
                                         PTimeStamp expiry) {
    (void)logon;
    (void)data;
    (void)get_key;
    (void)argument;
    (void)expiry;
    note("AcquireCredentialsHandleA(%s,%s,%lu)", principal != NULL ? principal : "(none)", package, use);
    if (mode_is("no-credentials")) return SEC_E_NO_CREDENTIALS;
    credentials->dwLower = credentials->dwUpper = 1;
    return SEC_E_OK;
}

static const char* input_token(PSecBufferDesc input, ULONG* length) {
    *length = 0;
    if (input == NULL || input->cBuffers != 1 || input->pBuffers[0].BufferType != SECBUFFER_TOKEN) return "";
    *length = input->pBuffers[0].cbBuffer;
    return input->pBuffers[0].pvBuffer;
}

static int is(const char* token, ULONG length, const char* expected) {
    return length == strlen(expected) && memcmp(token, expected, length) == 0;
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
    ULONG length = 0;
    const char* token = input_token(input, &length);
    note("InitializeSecurityContextA(%s,%s,%lu,%lu,%.*s)", context != NULL ? "context" : "(none)", target, requirements,
         representation, (int)length, token);
    const char* answer = NULL;
    SECURITY_STATUS status = SEC_E_INVALID_TOKEN;
    if (context == NULL) {
        answer = "NEG";
        status = SEC_I_CONTINUE_NEEDED;
    } else if (is(token, length, "CHAL")) {
        answer = mode_is("complete-and-continue") ? "MORE" : "AUTH";
        status = mode_is("complete-and-continue") ? SEC_I_COMPLETE_AND_CONTINUE : SEC_I_COMPLETE_NEEDED;
    } else if (is(token, length, "LAST")) {
        answer = "DONE";
        status = SEC_E_OK;
    }
    SecBuffer* out = output != NULL && output->cBuffers == 1 ? &output->pBuffers[0] : NULL;
    if (answer == NULL || out == NULL || out->cbBuffer < strlen(answer)) return SEC_E_INVALID_TOKEN;
    memcpy(out->pvBuffer, answer, strlen(answer));
    out->cbBuffer = strlen(answer);
    new_context->dwLower = new_context->dwUpper = 2;
    return status;
}

static SECURITY_STATUS SEC_ENTRY complete_token(PCtxtHandle context, PSecBufferDesc token) {
    (void)context;
    note("CompleteAuthToken(%.*s)", (int)token->pBuffers[0].cbBuffer, (const char*)token->pBuffers[0].pvBuffer);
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

static SECURITY_STATUS SEC_ENTRY unsupported(void) {
    return SEC_E_UNSUPPORTED_FUNCTION;
}

__declspec(dllexport) PSecurityFunctionTableA SEC_ENTRY InitSecurityInterfaceA(void) {
    static SecurityFunctionTableA table;
    table.dwVersion = SECURITY_SUPPORT_PROVIDER_INTERFACE_VERSION;
    table.EnumerateSecurityPackagesA = enumerate_packages;
    table.AcquireCredentialsHandleA = acquire;
    table.FreeCredentialsHandle = free_credentials;
    table.InitializeSecurityContextA = initialize;
    table.AcceptSecurityContext = (ACCEPT_SECURITY_CONTEXT_FN)(void (*)(void))unsupported;
    table.CompleteAuthToken = complete_token;
    table.DeleteSecurityContext = delete_context;
    table.ImpersonateSecurityContext = (IMPERSONATE_SECURITY_CONTEXT_FN)(void (*)(void))unsupported;
    table.RevertSecurityContext = (REVERT_SECURITY_CONTEXT_FN)(void (*)(void))unsupported;
    table.FreeContextBuffer = free_buffer;
    table.QuerySecurityPackageInfoA = query_package;
    return &table;
}
