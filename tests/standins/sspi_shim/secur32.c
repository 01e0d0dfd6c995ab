/* secur32.dll in front of Wine's own, which serves the Kerberos package of the system's interface from a real KDC but
 * does not allocate the tokens that it returns (ISC_REQ_ALLOCATE_MEMORY). This library does that part and passes
 * everything else on, so that the login meets Wine's real package. */
#include <windows.h>

#define SECURITY_WIN32
#include <security.h>
#include <sspi.h>

enum { token_room = 65536 };

static PSecurityFunctionTableA system_table;
static SecurityFunctionTableA table;

static SECURITY_STATUS SEC_ENTRY initialize(PCredHandle credentials, PCtxtHandle context, SEC_CHAR* target,
                                            ULONG requirements, ULONG reserved, ULONG representation,
                                            PSecBufferDesc input, ULONG reserved2, PCtxtHandle new_context,
                                            PSecBufferDesc output, ULONG* attributes, PTimeStamp expiry) {
    const int allocate = (requirements & ISC_REQ_ALLOCATE_MEMORY) != 0 && output != NULL && output->cBuffers == 1;
    if (allocate) {
        output->pBuffers[0].pvBuffer = LocalAlloc(LMEM_FIXED, token_room);
        if (output->pBuffers[0].pvBuffer == NULL) return SEC_E_INSUFFICIENT_MEMORY;
        output->pBuffers[0].cbBuffer = token_room;
        requirements &= ~ISC_REQ_ALLOCATE_MEMORY;
    }
    const SECURITY_STATUS status =
        system_table->InitializeSecurityContextA(credentials, context, target, requirements, reserved, representation,
                                                 input, reserved2, new_context, output, attributes, expiry);
    if (allocate && (status < 0 || output->pBuffers[0].cbBuffer == 0)) {
        LocalFree(output->pBuffers[0].pvBuffer);
        output->pBuffers[0].pvBuffer = NULL;
        output->pBuffers[0].cbBuffer = 0;
    }
    return status;
}

/* Only the tokens are ours; the system allocates nothing else that the login frees. */
static SECURITY_STATUS SEC_ENTRY free_buffer(void* buffer) {
    LocalFree(buffer);
    return SEC_E_OK;
}

__declspec(dllexport) PSecurityFunctionTableA SEC_ENTRY InitSecurityInterfaceA(void) {
    if (system_table == NULL) {
        char path[MAX_PATH];
        GetSystemDirectoryA(path, sizeof path);
        lstrcatA(path, "\\secur32.dll");
        HMODULE system = LoadLibraryA(path);
        INIT_SECURITY_INTERFACE_A get_table =
            system != NULL ? (INIT_SECURITY_INTERFACE_A)(void (*)(void))GetProcAddress(system, "InitSecurityInterfaceA")
                           : NULL;
        system_table = get_table != NULL ? get_table() : NULL;
        if (system_table == NULL || (void*)get_table == (void*)InitSecurityInterfaceA) return NULL;
        table = *system_table;
        table.InitializeSecurityContextA = initialize;
        table.FreeContextBuffer = free_buffer;
    }
    return &table;
}
