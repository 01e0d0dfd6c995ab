/* gssapi64.dll: MIT Kerberos behind the entries of the GSS-API C binding, for the client and for the test server. The
 * types of that binding have the same layout on both sides; only the calling convention differs. */
#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>
#include <stdlib.h>
#include <string.h>

#define BRIDGE_CALL __attribute__((ms_abi))

/* Of kernel32, which every Winelib library imports. */
BRIDGE_CALL unsigned int GetEnvironmentVariableA(const char* name, char* value, unsigned int size);

/* The name type that a Windows program finds among our exports. */
gss_OID bridge_nt_user_name;

__attribute__((constructor)) static void name_types(void) {
    bridge_nt_user_name = GSS_C_NT_USER_NAME;
}

/* A Windows program chooses its credentials cache in its own environment, which Kerberos does not read. */
static void follow_windows_cache(void) {
    char cache[1024];
    const unsigned int length = GetEnvironmentVariableA("KRB5CCNAME", cache, sizeof cache);
    if (length != 0 && length < sizeof cache) setenv("KRB5CCNAME", cache, 1);
}

BRIDGE_CALL OM_uint32 bridge_import_name(OM_uint32* minor, gss_buffer_t text, gss_OID type, gss_name_t* name) {
    return gss_import_name(minor, text, type, name);
}

BRIDGE_CALL OM_uint32 bridge_release_name(OM_uint32* minor, gss_name_t* name) {
    return gss_release_name(minor, name);
}

BRIDGE_CALL OM_uint32 bridge_display_name(OM_uint32* minor, gss_name_t name, gss_buffer_t text, gss_OID* type) {
    return gss_display_name(minor, name, text, type);
}

BRIDGE_CALL OM_uint32 bridge_init_sec_context(OM_uint32* minor, gss_cred_id_t credential, gss_ctx_id_t* context,
                                              gss_name_t target, gss_OID mechanism, OM_uint32 flags, OM_uint32 seconds,
                                              gss_channel_bindings_t bindings, gss_buffer_t input,
                                              gss_OID* actual_mechanism, gss_buffer_t output, OM_uint32* actual_flags,
                                              OM_uint32* actual_seconds) {
    if (*context == GSS_C_NO_CONTEXT) follow_windows_cache();
    return gss_init_sec_context(minor, credential, context, target, mechanism, flags, seconds, bindings, input,
                                actual_mechanism, output, actual_flags, actual_seconds);
}

BRIDGE_CALL OM_uint32 bridge_accept_sec_context(OM_uint32* minor, gss_ctx_id_t* context, gss_cred_id_t credential,
                                                gss_buffer_t input, gss_channel_bindings_t bindings, gss_name_t* source,
                                                gss_OID* mechanism, gss_buffer_t output, OM_uint32* flags,
                                                OM_uint32* seconds, gss_cred_id_t* delegated) {
    return gss_accept_sec_context(minor, context, credential, input, bindings, source, mechanism, output, flags,
                                  seconds, delegated);
}

BRIDGE_CALL OM_uint32 bridge_delete_sec_context(OM_uint32* minor, gss_ctx_id_t* context, gss_buffer_t output) {
    return gss_delete_sec_context(minor, context, output);
}

BRIDGE_CALL OM_uint32 bridge_display_status(OM_uint32* minor, OM_uint32 status, int type, gss_OID mechanism,
                                            OM_uint32* message_context, gss_buffer_t text) {
    return gss_display_status(minor, status, type, mechanism, message_context, text);
}

BRIDGE_CALL OM_uint32 bridge_release_buffer(OM_uint32* minor, gss_buffer_t buffer) {
    return gss_release_buffer(minor, buffer);
}

BRIDGE_CALL OM_uint32 bridge_acquire_cred(OM_uint32* minor, gss_name_t name, OM_uint32 seconds, gss_OID_set mechanisms,
                                          gss_cred_usage_t usage, gss_cred_id_t* credential,
                                          gss_OID_set* actual_mechanisms, OM_uint32* actual_seconds) {
    return gss_acquire_cred(minor, name, seconds, mechanisms, usage, credential, actual_mechanisms, actual_seconds);
}

BRIDGE_CALL OM_uint32 bridge_release_cred(OM_uint32* minor, gss_cred_id_t* credential) {
    return gss_release_cred(minor, credential);
}
