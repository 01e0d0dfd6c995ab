/* A TLS provider over OpenSSL, for both qvrsa10.dll and qvecc10.dll, which differ only in the certificates that they
 * are given. Besides the client that the library makes, it has a server's side for the test server.
 *
 * A client verifies the server's chain against the trusted file and then the company, unit and name that its
 * certificate must carry. Bytes pass through memory: what OpenSSL writes goes out through the send service at once, and
 * what the peer sent comes in through TlsConnectionReceiveBytes on the receiving thread, which also drives the
 * handshake on. */
#define QV_TLS_CALL __attribute__((ms_abi))
#include "qvtls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Only the test server asks for this role. */
enum { role_server = 1 };

/* These double as return codes and sizes: failed is what the int32_t functions return when
   something goes wrong, and sleep_ms is the pause between two looks at the handshake's state. */
enum { failed = 1, text_size = 256, path_size = 1024, sleep_ms = 10 };

/* A connection starts as handshaking because calloc leaves it zero. The other two states are
   final: nothing moves a connection out of established or broken. */
enum handshake_state { handshaking, established, broken };

/* An id of zero means that nothing has gone wrong yet. */
struct qv_tls_error {
    uint32_t id;
    char text[text_size];
};

/* The services are borrowed, not owned. Connections reach them through their session, so both must
   outlive every connection made from it. */
struct qv_tls_session {
    uint32_t role;
    SSL_CTX* context;
    const qv_tls_services* services;
    int32_t init_error;
};

struct demand {
    int nid;
    char* value; /* null when anything will do */
};

/* The two BIOs belong to ssl once SSL_set_bio has run. The session and the error are borrowed and
   are still used by later calls, so neither may be destroyed before the connection. */
struct qv_tls_connection {
    pthread_mutex_t lock; /* guards the rest */
    qv_tls_session* session;
    void* context;
    qv_tls_error* error;
    SSL* ssl;
    BIO* incoming;
    BIO* outgoing;
    enum handshake_state state;
    int shut_down;
    int32_t timeout_seconds;
    struct demand demands[3];
};

/* The first error wins: once an id is set, later messages are dropped. Callers can therefore
   report a general failure after a callee has already told the precise cause. */
static void set_error(qv_tls_error* error, const char* format, const char* argument) {
    if (error == NULL || error->id != 0) return;
    error->id = QV_TLS_MESSAGE_TEXT;
    snprintf(error->text, sizeof error->text, format, argument);
}

/* Takes the oldest entry of OpenSSL's queue for this thread and clears the rest, so that a later
   failure is not explained by a stale entry. The text is passed on as an argument and not as the
   format, because a percent sign in it would otherwise be read as a conversion. */
static void set_openssl_error(qv_tls_error* error, const char* what) {
    char reason[text_size / 2];
    ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
    char text[text_size];
    snprintf(text, sizeof text, "%s: %s", what, reason);
    set_error(error, "%s", text);
    ERR_clear_error();
}

/* The library hands us its paths; Wine's drive Z: is the root of the host. */
static void host_path(const char* path, char* out, size_t size) {
    /* For example, Z:\certs\root.pem becomes /certs/root.pem. Another drive letter stays in place,
       so C:\a becomes C:/a. */
    if ((path[0] == 'Z' || path[0] == 'z') && path[1] == ':') path += 2;
    snprintf(out, size, "%s", path);
    for (char* c = out; *c != '\0'; ++c) {
        if (*c == '\\') *c = '/';
    }
}

/* ---- Sessions ---- */

qv_tls_session* QV_TLS_CALL CreateTlsSession(uint32_t certificate_kind, uint32_t role) {
    if (certificate_kind != QV_TLS_CERTIFICATE_ECC && certificate_kind != QV_TLS_CERTIFICATE_RSA) return NULL;
    if (role != QV_TLS_ROLE_CLIENT && role != role_server) return NULL;
    qv_tls_session* session = calloc(1, sizeof *session);
    if (session != NULL) session->role = role;
    return session;
}

void QV_TLS_CALL DestroyTlsSession(qv_tls_session* session) {
    if (session == NULL) return;
    SSL_CTX_free(session->context);
    free(session);
}

/* Must succeed before certificates are set or connections are made, since both need the SSL_CTX
   created here. Versions below TLS 1.2 are refused for either role. */
int32_t QV_TLS_CALL TlsSessionInit(qv_tls_session* session, const qv_tls_services* services, qv_tls_error* error,
                                   void* context) {
    (void)context;
    session->services = services;
    session->context = SSL_CTX_new(session->role == role_server ? TLS_server_method() : TLS_client_method());
    if (session->context == NULL || !SSL_CTX_set_min_proto_version(session->context, TLS1_2_VERSION)) {
        set_openssl_error(error, "SSL_CTX_new");
        session->init_error = failed;
        return failed;
    }
    return QV_TLS_OK;
}

/* For a server: one file with its certificate chain and its private key. */
int32_t QV_TLS_CALL TlsSessionSetCertFile(qv_tls_session* session, const char* file) {
    char path[path_size];
    host_path(file, path, sizeof path);
    /* The same PEM file is read twice, once for the chain and once for the key. The check that
       they belong together needs both loaded, so it comes last. */
    if (session->context == NULL || SSL_CTX_use_certificate_chain_file(session->context, path) != 1 ||
        SSL_CTX_use_PrivateKey_file(session->context, path, SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(session->context) != 1) {
        ERR_clear_error();
        return failed;
    }
    return QV_TLS_OK;
}

const char* QV_TLS_CALL TlsSessionGetCertPassword(qv_tls_session* session) {
    (void)session;
    return NULL;
}

void QV_TLS_CALL TlsSessionSetInitError(qv_tls_session* session, int32_t result) {
    session->init_error = result;
}

int32_t QV_TLS_CALL TlsSessionGetInitError(qv_tls_session* session) {
    return session->init_error;
}

/* ---- Connections ---- */

qv_tls_connection* QV_TLS_CALL CreateTlsConnection(void* context, qv_tls_session* session, qv_tls_error* error) {
    /* Without a successful TlsSessionInit there is nothing to make an SSL from. */
    if (session->context == NULL) return NULL;
    qv_tls_connection* connection = calloc(1, sizeof *connection);
    if (connection == NULL) return NULL;
    pthread_mutex_init(&connection->lock, NULL);
    connection->session = session;
    connection->context = context;
    connection->error = error;
    connection->ssl = SSL_new(session->context);
    connection->incoming = BIO_new(BIO_s_mem());
    connection->outgoing = BIO_new(BIO_s_mem());
    /* Until SSL_set_bio has run, the three objects have separate owners and are freed one by one.
       Each of these free functions accepts null, so it does not matter which allocation failed. */
    if (connection->ssl == NULL || connection->incoming == NULL || connection->outgoing == NULL) {
        BIO_free(connection->incoming);
        BIO_free(connection->outgoing);
        SSL_free(connection->ssl);
        free(connection);
        return NULL;
    }
    /* From here on SSL_free releases both BIOs as well, which is why DestroyTlsConnection does not
       free them. An empty memory BIO tells OpenSSL to retry, which surfaces as SSL_ERROR_WANT_READ
       and not as the end of the stream. */
    SSL_set_bio(connection->ssl, connection->incoming, connection->outgoing);
    if (session->role == role_server) {
        SSL_set_accept_state(connection->ssl);
    } else {
        SSL_set_connect_state(connection->ssl);
        /* With SSL_VERIFY_PEER a client's handshake fails when the chain does not verify. The
           server's side keeps the default and asks its client for no certificate. */
        SSL_set_verify(connection->ssl, SSL_VERIFY_PEER, NULL);
    }
    return connection;
}

void QV_TLS_CALL DestroyTlsConnection(qv_tls_connection* connection) {
    if (connection == NULL) return;
    SSL_free(connection->ssl);
    for (size_t i = 0; i < sizeof connection->demands / sizeof connection->demands[0]; ++i) {
        free(connection->demands[i].value);
    }
    pthread_mutex_destroy(&connection->lock);
    free(connection);
}

/* Under the lock. */
static int flush_output(qv_tls_connection* connection) {
    /* Empties the outgoing BIO into the send service and returns 1 also when there was nothing to
       send. The service runs with the lock held, and the lock is not recursive, so it must not
       call back into a function here that takes it. */
    const qv_tls_services* services = connection->session->services;
    char bytes[16384];
    for (int size; (size = BIO_read(connection->outgoing, bytes, sizeof bytes)) > 0;) {
        /* The service may take only a part. If it takes 4000 of 10000 bytes, the next call offers
           the 6000 that start at offset 4000. A result of zero counts as a refusal, since the loop
           would otherwise never end. */
        for (size_t sent = 0; sent < (size_t)size;) {
            const size_t result = services->send(connection->context, bytes + sent, (size_t)size - sent);
            if (result == QV_TLS_SEND_FAILED || result == 0) {
                set_error(connection->error, "%s", "The link refused the bytes");
                return 0;
            }
            sent += result;
        }
    }
    return 1;
}

static const char* field_of(X509_NAME* subject, int nid, char* out, size_t size) {
    /* When the subject lacks the field, the lookup leaves the buffer alone, so this makes a
       missing field read as empty text. */
    out[0] = '\0';
    X509_NAME_get_text_by_NID(subject, nid, out, (int)size);
    return out;
}

/* The chain has been verified; the names are what the user demanded. */
static int names_match(qv_tls_connection* connection) {
    /* This call hands over a reference of our own, which X509_free gives back below. */
    X509* certificate = SSL_get1_peer_certificate(connection->ssl);
    if (certificate == NULL) {
        set_error(connection->error, "%s", "The server showed no certificate");
        return 0;
    }
    int matched = 1;
    /* Compares exactly, including case, and stops at the first mismatch. With a demanded name of
       db1 and a certificate for DB1, the error says that the certificate names DB1. A null demand
       passes whatever the certificate holds. */
    for (size_t i = 0; i < sizeof connection->demands / sizeof connection->demands[0] && matched; ++i) {
        const struct demand* demand = &connection->demands[i];
        char found[text_size];
        if (demand->value == NULL ||
            strcmp(field_of(X509_get_subject_name(certificate), demand->nid, found, sizeof found), demand->value) ==
                0) {
            continue;
        }
        set_error(connection->error, "The server's certificate names %s", found[0] != '\0' ? found : "nothing");
        matched = 0;
    }
    X509_free(certificate);
    return matched;
}

/* Under the lock. */
static void advance_handshake(qv_tls_connection* connection) {
    if (connection->state != handshaking) return;
    const int result = SSL_do_handshake(connection->ssl);
    /* Goes before the result is examined, because every outcome may have left bytes to send: the
       next flight, the last one, or an alert that tells the peer why the handshake failed. */
    if (!flush_output(connection)) {
        connection->state = broken;
        return;
    }
    /* OpenSSL has finished, but a client is established only if the names match too. A server has
       no demands to check. */
    if (result == 1) {
        const int client = connection->session->role != role_server;
        connection->state = !client || names_match(connection) ? established : broken;
        return;
    }
    const int reason = SSL_get_error(connection->ssl, result);
    /* The peer's next bytes are not here yet. The state stays handshaking, and
       TlsConnectionReceiveBytes calls again when more arrive. */
    if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) return;
    /* A failed verification has a more telling reason than the error queue, so it is looked at
       first. */
    const long verified = SSL_get_verify_result(connection->ssl);
    if (verified != X509_V_OK) {
        set_error(connection->error, "The server's certificate is not trusted: %s",
                  X509_verify_cert_error_string(verified));
    } else {
        set_openssl_error(connection->error, "The handshake failed");
    }
    connection->state = broken;
}

/* The monotonic clock does not jump when the system's time is set. For example, 12 s and 345678901
   ns give 12345. */
static int64_t now_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

/* The server's bytes come in on another thread meanwhile. */
int32_t QV_TLS_CALL TlsConnectionDoHandshake(qv_tls_connection* connection) {
    pthread_mutex_lock(&connection->lock);
    /* For a client this first step sends the opening message, without which the server would have
       nothing to answer. */
    advance_handshake(connection);
    /* A timeout of zero or less leaves the deadline at 0, which the loop takes as no limit. */
    const int64_t deadline = connection->timeout_seconds > 0 ? now_ms() + connection->timeout_seconds * 1000 : 0;
    while (connection->state == handshaking && !connection->shut_down && (deadline == 0 || now_ms() < deadline)) {
        /* The lock must be free during the sleep, or the receiving thread could never deliver the
           bytes that end this wait. */
        pthread_mutex_unlock(&connection->lock);
        connection->session->services->sleep(NULL, sleep_ms);
        pthread_mutex_lock(&connection->lock);
    }
    /* Still handshaking means that the loop ended by shutdown or by the deadline. Marking the
       connection broken keeps late bytes from completing a handshake already reported as failed. */
    if (connection->state == handshaking) {
        set_error(connection->error, "%s", connection->shut_down ? "The link ended" : "The server did not answer");
        connection->state = broken;
    }
    const int32_t result = connection->state == established ? QV_TLS_OK : failed;
    pthread_mutex_unlock(&connection->lock);
    return result;
}

void QV_TLS_CALL TlsConnectionSetHandshakeTimeout(qv_tls_connection* connection, int32_t seconds) {
    connection->timeout_seconds = seconds;
}

int32_t QV_TLS_CALL TlsConnectionWrite(qv_tls_connection* connection, const void* bytes, size_t length) {
    pthread_mutex_lock(&connection->lock);
    size_t written = 0;
    /* Order matters: nothing is encrypted before the handshake is done or after a shutdown, and
       the flush sends what SSL_write_ex has just put into the outgoing BIO. A length of zero skips
       the encryption and still succeeds if the flush does. */
    int ok = connection->state == established && !connection->shut_down &&
             (length == 0 || SSL_write_ex(connection->ssl, bytes, length, &written) == 1) && flush_output(connection);
    if (!ok) set_error(connection->error, "%s", "Cannot send through TLS");
    pthread_mutex_unlock(&connection->lock);
    return ok ? QV_TLS_OK : failed;
}

/* On entry length holds the room in the buffer, on return the bytes delivered. A record of 100
   bytes read with room for 40 gives 40, 40 and 20, and then QV_TLS_NO_DATA. That is also the
   answer while the handshake is still going on. */
int32_t QV_TLS_CALL TlsConnectionRead(qv_tls_connection* connection, void* buffer, size_t* length) {
    pthread_mutex_lock(&connection->lock);
    int32_t result = QV_TLS_NO_DATA;
    size_t got = 0;
    if (connection->state == broken) {
        result = failed;
    } else if (connection->state == established && *length != 0) {
        const int read = SSL_read_ex(connection->ssl, buffer, *length, &got);
        if (read == 1) {
            result = QV_TLS_OK;
        } else if (SSL_get_error(connection->ssl, read) != SSL_ERROR_WANT_READ) {
            set_openssl_error(connection->error, "Cannot read through TLS");
            result = failed;
        }
        /* Reading can make OpenSSL write, for instance an alert or the answer to a key update. */
        flush_output(connection);
    }
    *length = got;
    pthread_mutex_unlock(&connection->lock);
    return result;
}

size_t QV_TLS_CALL TlsConnectionBytesAvailable(qv_tls_connection* connection) {
    pthread_mutex_lock(&connection->lock);
    /* Counts bytes already decrypted but not yet read. Records that still wait in the incoming BIO
       are not included, so zero does not prove that a read would find nothing. */
    const size_t pending = (size_t)SSL_pending(connection->ssl);
    pthread_mutex_unlock(&connection->lock);
    return pending;
}

int32_t QV_TLS_CALL TlsConnectionReceiveBytes(qv_tls_connection* connection, const void* bytes, size_t length) {
    pthread_mutex_lock(&connection->lock);
    /* A memory BIO grows as needed, so the bytes are taken whole or not at all. Once the handshake
       is done they just wait here, and TlsConnectionRead decrypts them. */
    const int taken = connection->state != broken && BIO_write(connection->incoming, bytes, (int)length) == (int)length;
    if (taken) advance_handshake(connection);
    const int32_t result = taken && connection->state != broken ? QV_TLS_OK : failed;
    pthread_mutex_unlock(&connection->lock);
    return result;
}

/* Keeps a copy of its own, which DestroyTlsConnection frees. It fails only when a given value
   could not be copied; a null value is stored as no demand. */
static int keep_demand(struct demand* demand, int nid, const char* value) {
    demand->nid = nid;
    demand->value = value != NULL ? strdup(value) : NULL;
    return value == NULL || demand->value != NULL;
}

/* Has to come before the handshake, which is when the store and the demands are consulted. */
int32_t QV_TLS_CALL TlsConnectionSetTrustedCertFile(qv_tls_connection* connection, const char* file,
                                                    const char* company, const char* unit, const char* name) {
    X509_STORE* trusted = X509_STORE_new();
    char path[path_size];
    /* Without a file the store stays empty, and then no server's chain can be verified. */
    if (file != NULL) host_path(file, path, sizeof path);
    if (trusted == NULL || (file != NULL && X509_STORE_load_file(trusted, path) != 1)) {
        X509_STORE_free(trusted);
        set_error(connection->error, "Cannot read the trusted certificates %s", file);
        ERR_clear_error();
        return failed;
    }
    /* The connection takes the store over, so it is freed here only on the failing path above. */
    SSL_set0_verify_cert_store(connection->ssl, trusted);
    const int kept = keep_demand(&connection->demands[0], NID_organizationName, company) &&
                     keep_demand(&connection->demands[1], NID_organizationalUnitName, unit) &&
                     keep_demand(&connection->demands[2], NID_commonName, name);
    return kept ? QV_TLS_OK : failed;
}

/* Trust can be given only as a file; a certificate in memory is refused. */
int32_t QV_TLS_CALL TlsConnectionSetTrustedCert(qv_tls_connection* connection, const void* certificate, size_t length) {
    (void)connection;
    (void)certificate;
    (void)length;
    return failed;
}

int32_t QV_TLS_CALL TlsConnectionDoneHandshake(qv_tls_connection* connection) {
    pthread_mutex_lock(&connection->lock);
    /* Zero covers a broken handshake as well as an unfinished one. */
    const int done = connection->state == established;
    pthread_mutex_unlock(&connection->lock);
    return done;
}

void QV_TLS_CALL TlsConnectionShutDown(qv_tls_connection* connection) {
    pthread_mutex_lock(&connection->lock);
    /* Sends nothing to the peer. A waiting handshake notices the flag after its current sleep and
       later writes fail, while bytes already received can still be read. */
    connection->shut_down = 1;
    pthread_mutex_unlock(&connection->lock);
}

/* ---- Errors ---- */

qv_tls_error* QV_TLS_CALL CreateTlsError(void) {
    return calloc(1, sizeof(qv_tls_error));
}

qv_tls_error* QV_TLS_CALL CreateTlsErrorWithSize(size_t size) {
    (void)size;
    /* The text has a fixed size, so the requested one has no effect. */
    return CreateTlsError();
}

uint32_t QV_TLS_CALL GetTlsErrorId(qv_tls_error* error, uint32_t* argument_is_text) {
    *argument_is_text = 1;
    /* Zero while no error has been set. The argument is declared to be text in either case. */
    return error->id;
}

void QV_TLS_CALL DestroyTlsError(qv_tls_error* error) {
    free(error);
}

const char* QV_TLS_CALL GetTlsErrorArg(qv_tls_error* error) {
    /* Points into the error itself and is valid only until DestroyTlsError. */
    return error->text;
}

uint32_t QV_TLS_CALL GetTlsErrorCode(qv_tls_error* error) {
    (void)error;
    return 0;
}

/* ---- The provider as a whole ---- */

int32_t QV_TLS_CALL InitTlsDLL(uint8_t fips) {
    /* Here 1 means success and 0 refusal, unlike TlsSessionInit, where 1 is the failure. A request
       for FIPS mode is refused. */
    return fips == 0 ? 1 : 0;
}

void QV_TLS_CALL FiniTlsDLL(void) {}

/* The library's lock functions are not needed, since OpenSSL does its own locking and each
   connection has a mutex. */
void QV_TLS_CALL SetMutexFuncs(void(QV_TLS_CALL* lock)(void), void(QV_TLS_CALL* unlock)(void)) {
    (void)lock;
    (void)unlock;
}

uint32_t QV_TLS_CALL GetDllVersionNumber(void) {
    return 1;
}
