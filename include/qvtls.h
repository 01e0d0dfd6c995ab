/* What a TLS provider for QVLIB must export. qvrsa10.dll serves RSA certificates and qvecc10.dll ECC certificates; the
 * library loads one when a connection first asks for its encryption, and refuses it unless all 29 entries are there.
 *
 * The library checks no certificate itself: whether a server is trusted is the provider's decision alone.
 *
 * Threads: one thread shakes hands and writes while another hands in the received bytes and reads, and any thread may
 * shut a connection down. The provider does its own locking, for which it is given the services below. */
#ifndef QVTLS_H
#define QVTLS_H

#include <stddef.h>
#include <stdint.h>

/* For a compiler whose usual calling convention is not that of Windows. */
#ifndef QV_TLS_CALL
#define QV_TLS_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The provider defines these. */
typedef struct qv_tls_session qv_tls_session;
typedef struct qv_tls_connection qv_tls_connection;
typedef struct qv_tls_error qv_tls_error;

/* Any other result is a failure too, which the error object explains. */
enum { QV_TLS_OK = 0, QV_TLS_NO_DATA = 10 };

enum { QV_TLS_CERTIFICATE_ECC = 1, QV_TLS_CERTIFICATE_RSA = 2 };
enum { QV_TLS_ROLE_CLIENT = 2 };

/* An error is the number of one of the library's messages, and one argument. These two take any text or number. */
enum { QV_TLS_MESSAGE_TEXT = 20001, QV_TLS_MESSAGE_CODE = 20002 };

#define QV_TLS_SEND_FAILED SIZE_MAX

typedef struct qv_tls_services {
    /* Sends at most 65535 raw bytes on the connection with this context. Returns how many it sent, which may be fewer,
     * or QV_TLS_SEND_FAILED. */
    size_t(QV_TLS_CALL* send)(void* context, const void* bytes, size_t length);
    void(QV_TLS_CALL* noop)(void* context);

    /* A lock that its holder may enter again; null when memory is exhausted. Deleting null does nothing. */
    void*(QV_TLS_CALL* lock_create)(void);
    void(QV_TLS_CALL* lock_delete)(void* lock);
    void(QV_TLS_CALL* lock_enter)(void* lock);
    void(QV_TLS_CALL* lock_leave)(void* lock);

    /* The thread's I/O completions run meanwhile, and may end the sleep early. */
    void(QV_TLS_CALL* sleep)(void* context, uint32_t milliseconds);
} qv_tls_services;

/* ---- Sessions: what all connections of one kind share ---- */

qv_tls_session* QV_TLS_CALL CreateTlsSession(uint32_t certificate_kind, uint32_t role);
void QV_TLS_CALL DestroyTlsSession(qv_tls_session* session);

/* The services outlive the session; the error object does not. */
int32_t QV_TLS_CALL TlsSessionInit(qv_tls_session* session, const qv_tls_services* services, qv_tls_error* error,
                                   void* context);

/* The library calls none of these three. */
int32_t QV_TLS_CALL TlsSessionSetCertFile(qv_tls_session* session, const char* file);
const char* QV_TLS_CALL TlsSessionGetCertPassword(qv_tls_session* session);
void QV_TLS_CALL TlsSessionSetInitError(qv_tls_session* session, int32_t result);

/* QV_TLS_OK while the session is usable. Also asked before TlsSessionInit. */
int32_t QV_TLS_CALL TlsSessionGetInitError(qv_tls_session* session);

/* ---- Connections ---- */

/* The context is for the send service. The session and the error object outlive the connection. */
qv_tls_connection* QV_TLS_CALL CreateTlsConnection(void* context, qv_tls_session* session, qv_tls_error* error);
void QV_TLS_CALL DestroyTlsConnection(qv_tls_connection* connection);

/* Returns when the handshake is complete or has failed. The server's bytes arrive meanwhile on another thread. */
int32_t QV_TLS_CALL TlsConnectionDoHandshake(qv_tls_connection* connection);

/* 0 for no limit. */
void QV_TLS_CALL TlsConnectionSetHandshakeTimeout(qv_tls_connection* connection, int32_t seconds);

/* Encrypts and sends all of the bytes. */
int32_t QV_TLS_CALL TlsConnectionWrite(qv_tls_connection* connection, const void* bytes, size_t length);

/* Never waits. `length` is the number of bytes wanted and becomes the number delivered, also with QV_TLS_NO_DATA. */
int32_t QV_TLS_CALL TlsConnectionRead(qv_tls_connection* connection, void* buffer, size_t* length);

/* The library does not call this. */
size_t QV_TLS_CALL TlsConnectionBytesAvailable(qv_tls_connection* connection);

/* Takes raw bytes from the peer. */
int32_t QV_TLS_CALL TlsConnectionReceiveBytes(qv_tls_connection* connection, const void* bytes, size_t length);

/* What the server's certificate must be signed by and must name. An option that the user left out is null. */
int32_t QV_TLS_CALL TlsConnectionSetTrustedCertFile(qv_tls_connection* connection, const char* file,
                                                    const char* company, const char* unit, const char* name);

/* The library does not call this. */
int32_t QV_TLS_CALL TlsConnectionSetTrustedCert(qv_tls_connection* connection, const void* certificate, size_t length);

/* Not 0 once the handshake is complete. */
int32_t QV_TLS_CALL TlsConnectionDoneHandshake(qv_tls_connection* connection);

/* The link has ended, so a handshake must fail, whether it has begun or not. May be called more than once. */
void QV_TLS_CALL TlsConnectionShutDown(qv_tls_connection* connection);

/* ---- Errors ---- */

qv_tls_error* QV_TLS_CALL CreateTlsError(void);

/* The library does not call this. */
qv_tls_error* QV_TLS_CALL CreateTlsErrorWithSize(size_t size);

/* The message's number, or 0 for no error. The flag tells which of GetTlsErrorArg and GetTlsErrorCode applies. */
uint32_t QV_TLS_CALL GetTlsErrorId(qv_tls_error* error, uint32_t* argument_is_text);
void QV_TLS_CALL DestroyTlsError(qv_tls_error* error);
const char* QV_TLS_CALL GetTlsErrorArg(qv_tls_error* error);
uint32_t QV_TLS_CALL GetTlsErrorCode(qv_tls_error* error);

/* ---- The provider as a whole ---- */

/* The first call, which returns 1 for success, and the last. */
int32_t QV_TLS_CALL InitTlsDLL(uint8_t fips);
void QV_TLS_CALL FiniTlsDLL(void);

/* The library's two functions lock nothing. */
void QV_TLS_CALL SetMutexFuncs(void(QV_TLS_CALL* lock)(void), void(QV_TLS_CALL* unlock)(void));

uint32_t QV_TLS_CALL GetDllVersionNumber(void);

#ifdef __cplusplus
}
#endif

#endif
