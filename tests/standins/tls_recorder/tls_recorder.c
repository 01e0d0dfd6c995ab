/* A TLS provider that encrypts nothing and writes down every call, so that a test sees what the library asks of a
 * provider and in which order. The variable QV_FAKE_TLS changes its behaviour:
 *   fail-handshake  the handshake fails
 *   error-code      errors are told as a number, not as a text
 *   refuse-init     the provider refuses to start
 *   hold-receive    the handshake begins with a greeting of four bytes, and a failing one waits for the peer's answer;
 *                   taking the peer's bytes waits until the test calls FakeTlsRelease
 *   await-answer    the handshake begins with the same greeting and ends only once the peer's answer has been taken
 * A connection that is destroyed while one of its calls is under way is written down as "DESTROYED IN USE". */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qvtls.h"

/* The waits are bounded by wait_ms, so a test that never answers or releases is held up for ten
   seconds and not for good. */
enum { failed = 1, log_size = 65536, wait_ms = 10000 };

struct qv_tls_session {
    const qv_tls_services* services;
};

/* An empty text means that there is no error; GetTlsErrorId relies on this. */
struct qv_tls_error {
    char text[64];
};

struct qv_tls_connection {
    qv_tls_session* session;
    void* context;
    qv_tls_error* error;
    CRITICAL_SECTION lock; /* guards the rest */
    char received[65536];
    size_t received_size;
    int established;
    /* Changed with interlocked operations and not under the lock, so that DestroyTlsConnection can
       look at it while another thread is inside a call. */
    volatile LONG calls_under_way;
};

/* The log and the two events are shared by all sessions and connections of the process. */
static CRITICAL_SECTION log_lock;
static char call_log[log_size];
static HANDLE bytes_arrived;
static HANDLE released;

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void* reserved) {
    (void)module;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        InitializeCriticalSection(&log_lock);
        /* Both events are reset by hand and start unset. TlsConnectionDoHandshake resets
           bytes_arrived; nothing resets released, so after one FakeTlsRelease every later wait for
           it passes at once. */
        bytes_arrived = CreateEventA(NULL, TRUE, FALSE, NULL);
        released = CreateEventA(NULL, TRUE, FALSE, NULL);
    }
    return TRUE;
}

/* Adds one line to the log. The line is formatted on the caller's stack, and only the appending
   needs the lock. */
static void note(const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    EnterCriticalSection(&log_lock);
    /* A line goes in whole or not at all; the 2 stands for the newline and the terminator. With
       65530 characters in the log, a line of 3 still fits (65535 < 65536) and one of 4 is dropped. */
    if (strlen(call_log) + strlen(line) + 2 < sizeof call_log) {
        strcat(call_log, line);
        strcat(call_log, "\n");
    }
    LeaveCriticalSection(&log_lock);
}

static int mode_is(const char* mode) {
    /* The environment is read anew on each call, so a test can switch modes while the library is
       loaded. An unset variable leaves the text empty, which matches no mode. */
    char value[64] = "";
    GetEnvironmentVariableA("QV_FAKE_TLS", value, sizeof value);
    /* A search for a part of the value lets modes be combined, as in fail-handshake,hold-receive. */
    return strstr(value, mode) != NULL;
}

static const char* shown(const char* text) {
    return text != NULL ? text : "(none)";
}

/* For the test. */
__declspec(dllexport) const char* FakeTlsCalls(void) {
    /* This is the live buffer and not a copy. Later calls go on adding to it, and nothing here
       empties it. */
    return call_log;
}

__declspec(dllexport) void FakeTlsRelease(void) {
    SetEvent(released);
}

qv_tls_session* CreateTlsSession(uint32_t certificate_kind, uint32_t role) {
    note("CreateTlsSession(%u,%u)", certificate_kind, role);
    return calloc(1, sizeof(qv_tls_session));
}

void DestroyTlsSession(qv_tls_session* session) {
    note("DestroyTlsSession");
    free(session);
}

int32_t TlsSessionInit(qv_tls_session* session, const qv_tls_services* services, qv_tls_error* error, void* context) {
    (void)error;
    /* Only the presence of the context is written down, since its address could differ from run to
       run. */
    note("TlsSessionInit(%s)", context != NULL ? "context" : "(none)");
    session->services = services;
    return QV_TLS_OK;
}

int32_t TlsSessionSetCertFile(qv_tls_session* session, const char* file) {
    (void)session;
    note("TlsSessionSetCertFile(%s)", shown(file));
    return QV_TLS_OK;
}

const char* TlsSessionGetCertPassword(qv_tls_session* session) {
    (void)session;
    return NULL;
}

void TlsSessionSetInitError(qv_tls_session* session, int32_t result) {
    (void)session;
    (void)result;
}

int32_t TlsSessionGetInitError(qv_tls_session* session) {
    (void)session;
    note("TlsSessionGetInitError");
    return QV_TLS_OK;
}

qv_tls_connection* CreateTlsConnection(void* context, qv_tls_session* session, qv_tls_error* error) {
    note("CreateTlsConnection");
    qv_tls_connection* connection = calloc(1, sizeof *connection);
    connection->session = session;
    connection->context = context;
    connection->error = error;
    InitializeCriticalSection(&connection->lock);
    return connection;
}

void DestroyTlsConnection(qv_tls_connection* connection) {
    /* Must come first, because the fill below overwrites the count. Only TlsConnectionReceiveBytes
       and TlsConnectionDoneHandshake count themselves, so only these two can be caught under way. */
    note(connection->calls_under_way != 0 ? "DESTROYED IN USE" : "DestroyTlsConnection");
    DeleteCriticalSection(&connection->lock);
    memset(connection, 0xDD, sizeof *connection);
    free(connection);
}

int32_t TlsConnectionDoHandshake(qv_tls_connection* connection) {
    note("TlsConnectionDoHandshake");
    const int fails = mode_is("fail-handshake");
    /* With hold-receive alone the greeting is sent but the handshake succeeds without an answer.
       Together with fail-handshake it fails while TlsConnectionReceiveBytes is still held, which
       lets a test see whether the library destroys a connection in use. */
    const int awaits_answer = mode_is("await-answer") || (fails && mode_is("hold-receive"));
    if (mode_is("hold-receive") || mode_is("await-answer")) {
        static const uint8_t greeting[] = {0x16, 0x00, 0x00, 0x04};
        /* The reset has to precede the send. The answer may come in on another thread before the
           send returns, and a later reset would wipe out its signal and cost the full wait. */
        ResetEvent(bytes_arrived);
        connection->session->services->send(connection->context, greeting, sizeof greeting);
    }
    /* The result is not looked at, so after wait_ms the handshake goes on as if the answer had
       come. */
    if (awaits_answer) WaitForSingleObject(bytes_arrived, wait_ms);
    if (fails) {
        /* The text alone marks the error as set. */
        strcpy(connection->error->text, "refused by the script");
        return failed;
    }
    connection->established = 1;
    return QV_TLS_OK;
}

void TlsConnectionSetHandshakeTimeout(qv_tls_connection* connection, int32_t seconds) {
    (void)connection;
    note("TlsConnectionSetHandshakeTimeout(%d)", seconds);
}

int32_t TlsConnectionWrite(qv_tls_connection* connection, const void* bytes, size_t length) {
    note("TlsConnectionWrite");
    /* The bytes go out unchanged, in as many sends as the service needs. Sending 10 bytes of which
       the first call takes 4 leads to a second call for the 6 at offset 4. */
    const char* at = bytes;
    for (size_t sent = 0; sent < length;) {
        const size_t count = connection->session->services->send(connection->context, at + sent, length - sent);
        if (count == QV_TLS_SEND_FAILED) return failed;
        sent += count;
    }
    return QV_TLS_OK;
}

int32_t TlsConnectionRead(qv_tls_connection* connection, void* buffer, size_t* length) {
    EnterCriticalSection(&connection->lock);
    /* Hands out at most what the buffer holds and moves the rest to the front. With 10 bytes
       received and room for 4, the caller gets 4 and the other 6 wait at offset 0. Reads leave no
       line in the log. */
    const size_t count = *length < connection->received_size ? *length : connection->received_size;
    memcpy(buffer, connection->received, count);
    memmove(connection->received, connection->received + count, connection->received_size - count);
    connection->received_size -= count;
    LeaveCriticalSection(&connection->lock);
    *length = count;
    return count != 0 ? QV_TLS_OK : QV_TLS_NO_DATA;
}

size_t TlsConnectionBytesAvailable(qv_tls_connection* connection) {
    return connection->received_size;
}

int32_t TlsConnectionReceiveBytes(qv_tls_connection* connection, const void* bytes, size_t length) {
    /* Counted before anything else and released as the very last step, so that a destruction at
       any point between the two is noticed. */
    InterlockedIncrement(&connection->calls_under_way);
    note("TlsConnectionReceiveBytes");
    /* Signals before the wait below, so that a handshake waiting for its answer can go on while
       this call is held. */
    SetEvent(bytes_arrived);
    if (mode_is("hold-receive")) WaitForSingleObject(released, wait_ms);
    /* Taken only after the wait, so a held call does not block TlsConnectionRead. */
    EnterCriticalSection(&connection->lock);
    /* Comparing with the room that is left avoids a sum that could overflow. With 65000 bytes
       stored there is room for 536, and a packet of 600 is refused whole. */
    const int fits = length <= sizeof connection->received - connection->received_size;
    if (fits) {
        memcpy(connection->received + connection->received_size, bytes, length);
        connection->received_size += length;
    }
    LeaveCriticalSection(&connection->lock);
    /* The second line lets a test see what else was called between the arrival of the bytes and
       the return. */
    note("TlsConnectionReceiveBytes returns");
    InterlockedDecrement(&connection->calls_under_way);
    return fits ? QV_TLS_OK : failed;
}

int32_t TlsConnectionSetTrustedCertFile(qv_tls_connection* connection, const char* file, const char* company,
                                        const char* unit, const char* name) {
    (void)connection;
    /* The arguments are only written down; the file is not opened and no certificate is checked. */
    note("TlsConnectionSetTrustedCertFile(%s,%s,%s,%s)", shown(file), shown(company), shown(unit), shown(name));
    return QV_TLS_OK;
}

int32_t TlsConnectionSetTrustedCert(qv_tls_connection* connection, const void* certificate, size_t length) {
    (void)connection;
    (void)certificate;
    (void)length;
    return failed;
}

int32_t TlsConnectionDoneHandshake(qv_tls_connection* connection) {
    /* Counted as under way but not logged. */
    InterlockedIncrement(&connection->calls_under_way);
    const int32_t done = connection->established;
    InterlockedDecrement(&connection->calls_under_way);
    return done;
}

void TlsConnectionShutDown(qv_tls_connection* connection) {
    (void)connection;
    note("TlsConnectionShutDown");
}

qv_tls_error* CreateTlsError(void) {
    note("CreateTlsError");
    return calloc(1, sizeof(qv_tls_error));
}

qv_tls_error* CreateTlsErrorWithSize(size_t size) {
    (void)size;
    /* Appears in the log as CreateTlsError, because that function writes the line. */
    return CreateTlsError();
}

uint32_t GetTlsErrorId(qv_tls_error* error, uint32_t* argument_is_text) {
    /* The mode decides only how an error is told. Whether there is one depends on the text, and
       without one the id is 0. */
    const int as_code = mode_is("error-code");
    *argument_is_text = !as_code;
    if (error->text[0] == '\0') return 0;
    return as_code ? QV_TLS_MESSAGE_CODE : QV_TLS_MESSAGE_TEXT;
}

void DestroyTlsError(qv_tls_error* error) {
    note("DestroyTlsError");
    free(error);
}

const char* GetTlsErrorArg(qv_tls_error* error) {
    return error->text;
}

uint32_t GetTlsErrorCode(qv_tls_error* error) {
    (void)error;
    /* A fixed number that a test can recognise when errors are told as codes. */
    return 1234;
}

int32_t InitTlsDLL(uint8_t fips) {
    note("InitTlsDLL(%u)", fips);
    /* The call is logged even when the provider refuses; 0 is the refusal. */
    return mode_is("refuse-init") ? 0 : 1;
}

void FiniTlsDLL(void) {
    note("FiniTlsDLL");
}

void SetMutexFuncs(void (*lock)(void), void (*unlock)(void)) {
    (void)lock;
    (void)unlock;
    note("SetMutexFuncs");
}

uint32_t GetDllVersionNumber(void) {
    note("GetDllVersionNumber");
    return 1;
}
