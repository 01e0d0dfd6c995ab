/* A GSS-API library that writes its calls down and makes tokens of its own, for a scripted server. The variable
 * QV_FAKE_GSS set to "complete-at-once" makes the first step complete without asking for the server's token. */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Plays the client's side of a login with fixed answers instead of real cryptography. The first
   call of gss_init_sec_context hands out the token T1, and the next one accepts only S1 as the
   server's reply. Names and contexts are the address of one static object, so a handle tells no
   more than whether it is null. Most calls leave a line in one shared log, which FakeGssCalls
   returns. */
typedef uint32_t OM_uint32;

typedef struct {
    OM_uint32 length;
    void* elements;
} gss_OID_desc;

/* The value has no terminating zero, so readers have to go by length. */
typedef struct {
    size_t length;
    void* value;
} gss_buffer_desc;

enum { complete = 0, continue_needed = 1, failure = 0x000D0000 };

/* The length leaves out the literal's own terminating zero. */
static gss_OID_desc user_name = {10, "\x2a\x86\x48\x86\xf7\x12\x01\x02\x01\x01"};
gss_OID_desc* GSS_C_NT_USER_NAME = &user_name;

static char call_log[8192];

/* A line that would not fit in the log is dropped whole, and a shorter one may still get in later.
   The 2 covers the newline and the terminating zero. */
static void note(const char* format, ...) {
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (strlen(call_log) + strlen(line) + 2 < sizeof call_log) {
        strcat(call_log, line);
        strcat(call_log, "\n");
    }
}

/* Returns the live log, so later calls show through the same pointer. The caller copies it to keep
   a state and never frees it. */
__declspec(dllexport) const char* FakeGssCalls(void) {
    return call_log;
}

/* Copies the text without its zero: "T1" gives a length of 2. The memory belongs to the caller
   until gss_release_buffer. */
static void give(gss_buffer_desc* buffer, const char* text) {
    buffer->length = strlen(text);
    buffer->value = malloc(buffer->length);
    memcpy(buffer->value, text, buffer->length);
}

OM_uint32 gss_import_name(OM_uint32* minor, gss_buffer_desc* text, gss_OID_desc* type, void** name) {
    *minor = 0;
    /* The type is compared by address, so an equal identifier stored elsewhere is logged as
       "other". */
    note("gss_import_name(%u,%.*s,%s)", (unsigned)text->length, (int)text->length, (const char*)text->value,
         type == &user_name ? "user name" : "other");
    *name = &user_name;
    return complete;
}

OM_uint32 gss_release_name(OM_uint32* minor, void** name) {
    *minor = 0;
    note("gss_release_name");
    *name = NULL;
    return complete;
}

OM_uint32 gss_init_sec_context(OM_uint32* minor, void* credential, void** context, void* target, void* mechanism,
                               OM_uint32 flags, OM_uint32 seconds, void* bindings, gss_buffer_desc* input,
                               void** actual_mechanism, gss_buffer_desc* output, OM_uint32* actual_flags,
                               OM_uint32* actual_seconds) {
    (void)credential;
    (void)target;
    (void)mechanism;
    (void)seconds;
    (void)bindings;
    (void)actual_mechanism;
    (void)actual_flags;
    (void)actual_seconds;
    *minor = 0;
    /* A null input counts as empty, as a client has no token yet at the first step. */
    const size_t input_length = input != NULL ? input->length : 0;
    note("gss_init_sec_context(%u,%.*s)", flags, (int)input_length, input_length != 0 ? (const char*)input->value : "");
    /* Cleared first, so that the second step returns an empty token, which gss_release_buffer can
       take. */
    output->length = 0;
    output->value = NULL;
    if (*context == NULL) {
        char mode[64] = "";
        GetEnvironmentVariableA("QV_FAKE_GSS", mode, sizeof mode);
        *context = &user_name;
        give(output, "T1");
        return strcmp(mode, "complete-at-once") == 0 ? complete : continue_needed;
    }
    /* The length is checked first, so memcmp never reads a missing or shorter token. A failure
       leaves the context set. */
    return input_length == 2 && memcmp(input->value, "S1", 2) == 0 ? complete : failure;
}

OM_uint32 gss_delete_sec_context(OM_uint32* minor, void** context, gss_buffer_desc* output) {
    (void)output;
    *minor = 0;
    note("gss_delete_sec_context");
    *context = NULL;
    return complete;
}

OM_uint32 gss_display_status(OM_uint32* minor, OM_uint32 status, int type, void* mechanism, OM_uint32* message_context,
                             gss_buffer_desc* text) {
    (void)mechanism;
    *minor = 0;
    *message_context = 0;
    char line[64];
    /* For example, failure with type 1 reads "status d0000 of type 1". */
    snprintf(line, sizeof line, "status %x of type %d", status, type);
    give(text, line);
    return complete;
}

OM_uint32 gss_release_buffer(OM_uint32* minor, gss_buffer_desc* buffer) {
    *minor = 0;
    /* The memory comes from this library's malloc and so has to be freed here. Clearing the fields
       makes a second release harmless. */
    free(buffer->value);
    buffer->value = NULL;
    buffer->length = 0;
    return complete;
}

/* Present, as every GSS-API library has them, and never called by a client. */
OM_uint32 gss_accept_sec_context(void) {
    return failure;
}
OM_uint32 gss_acquire_cred(void) {
    return failure;
}
OM_uint32 gss_display_name(void) {
    return failure;
}
OM_uint32 gss_release_cred(void) {
    return failure;
}
