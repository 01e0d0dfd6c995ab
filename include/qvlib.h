/*
 * QVLIB, the client library of the Tarnwell database (qvlib10.dll). This header compiles as C99 and as C++.
 *
 * Pass an SQLCA to db_init before any other use, and to db_fini after the last. An SQLCA serves one call at a time;
 * threads that work side by side take one each. Every call reports its outcome in the SQLCA, where the first error or
 * warning of the call wins. Texts end with a zero byte unless a length comes with them.
 */
#ifndef QVLIB_H
#define QVLIB_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Generated code depends on these layouts: a compiler setting that changes one must not get past this header. */
#define QV_ASSERT_LAYOUT(name, condition) typedef char qv_layout_of_##name[(condition) ? 1 : -1]

/* ---- The status record ---- */

#define QV_SQLCA_ID "SQLCA  "

typedef struct SQLCA {
    char sqlcaid[8];    /* QV_SQLCA_ID */
    int32_t sqlcabc;    /* the size of this record */
    int32_t sqlcode;    /* 0 for success, negative for an error, positive for a warning */
    int16_t sqlerrml;   /* the bytes used in sqlerrmc */
    char sqlerrmc[70];  /* the arguments of the code's message, one after the other; see sqlerror_message */
    char sqlerrp[8];    /* not used */
    int32_t sqlerrd[6]; /* detail counters, indexed by QV_DETAIL_... */
    char sqlwarn[8];    /* not used */
    char reserved[2];
    char sqlstate[6]; /* five characters; "00000" for success */
} SQLCA;

QV_ASSERT_LAYOUT(sqlca, sizeof(SQLCA) == 136 && offsetof(SQLCA, sqlcode) == 12 && offsetof(SQLCA, sqlerrmc) == 18 &&
                            offsetof(SQLCA, sqlerrd) == 96 && offsetof(SQLCA, sqlstate) == 130);

enum {
    QV_DETAIL_RUNNING_COUNT = 1, /* summed over calls; after db_start_engine the new server's process id */
    QV_DETAIL_ROW_COUNT = 2,     /* rows fetched or affected; zeroed by each call */
    QV_DETAIL_ATTRIBUTE = 3      /* a statement's attribute or a further count; zeroed by each call */
};

/* ---- SQLCODEs ---- */

/* ---- The descriptor area ---- */

#define QV_SQLDA_ID "SQLDA  "

/* Host types. L is the variable's sqllen. */
enum {
    QV_TYPE_NONE = 0,
    QV_TYPE_DATE_TEXT = 384,        /* zero-terminated */
    QV_TYPE_TIME_TEXT = 388,        /* zero-terminated */
    QV_TYPE_TIMESTAMP_RECORD = 390, /* 16 bytes */
    QV_TYPE_TIMESTAMP_TEXT = 392,   /* zero-terminated */
    QV_TYPE_COUNTED_TEXT = 448,     /* a 16-bit length, then the bytes */
    QV_TYPE_PADDED_TEXT = 452,      /* L bytes, filled up with blanks */
    QV_TYPE_LONG_TEXT = 456,        /* 32-bit capacity, stored length and full length, then the bytes */
    QV_TYPE_TEXT = 460,             /* zero-terminated */
    QV_TYPE_DOUBLE = 480,
    QV_TYPE_FLOAT = 482,
    QV_TYPE_DECIMAL = 484,          /* packed; the low byte of L is the precision, its high byte the scale */
    QV_TYPE_RAW = 490,              /* L bytes; cannot travel to or from a server */
    QV_TYPE_PREFIXED_DECIMAL = 492, /* packed, after a 16-bit prefix; cannot travel either */
    QV_TYPE_INT32 = 496,
    QV_TYPE_INT16 = 500,
    QV_TYPE_COUNTED_BINARY = 524, /* laid out as QV_TYPE_COUNTED_TEXT */
    QV_TYPE_LONG_BINARY = 528,    /* laid out as QV_TYPE_LONG_TEXT */
    QV_TYPE_VARIABLE = 600,       /* zero-terminated */
    QV_TYPE_INT8 = 604,
    QV_TYPE_INT64 = 608,
    QV_TYPE_UINT32 = 612,
    QV_TYPE_UINT16 = 616,
    QV_TYPE_UINT64 = 620,
    QV_TYPE_BIT = 624, /* one byte */

    /* The four text forms in the connection's NCHAR character set. */
    QV_TYPE_NTEXT = 628,
    QV_TYPE_PADDED_NTEXT = 632,
    QV_TYPE_COUNTED_NTEXT = 636,
    QV_TYPE_LONG_NTEXT = 640,

    QV_TYPE_NULLABLE = 0x001, /* added to a type whose indicator is in use */
    QV_TYPE_MASK = 0x3FE      /* the bits of sqltype that hold the type */
};

typedef struct a_sqlname {
    uint16_t length;
    char data[30];
} a_sqlname;

typedef struct a_sqlvar {
    int16_t sqltype;
    int16_t sqllen;
    void* sqldata;
    int16_t* sqlind;   /* may be null; a negative indicator means NULL */
    a_sqlname sqlname; /* filled in by a describe */
} a_sqlvar;

typedef struct SQLDA {
    char sqldaid[8];    /* QV_SQLDA_ID */
    int32_t sqldabc;    /* the size of the whole area */
    int16_t sqln;       /* the variables allocated */
    int16_t sqld;       /* the variables in use */
    a_sqlvar sqlvar[1]; /* sqln of them */
} SQLDA;

QV_ASSERT_LAYOUT(sqlvar, sizeof(a_sqlvar) == 56 && offsetof(a_sqlvar, sqldata) == 8 &&
                             offsetof(a_sqlvar, sqlind) == 16 && offsetof(a_sqlvar, sqlname) == 24);
QV_ASSERT_LAYOUT(sqlda, offsetof(SQLDA, sqln) == 12 && offsetof(SQLDA, sqlvar) == 16);

/* ---- Start and stop ---- */

/*
 * Prepares the SQLCA, formatting it unless it already begins with QV_SQLCA_ID; the first one starts the library. Calls
 * may be nested. Returns 1 for any SQLCA but null, so test sqlcode: it is -740 when the library could not start.
 */
int db_init(SQLCA* sqlca);

/*
 * Undoes one db_init. The last for an SQLCA closes its connections, without a commit; the last of all stops the
 * library's threads and must come before the DLL is unloaded. Returns 0 for an SQLCA that is busy or not prepared.
 */
int db_fini(SQLCA* sqlca);

/* 1 when this library serves programs built for that major version, else 0. */
int db_version_check(uint16_t version);

/* Returns 10. A program that calls it cannot be loaded with a library of another major version. */
int db_verify_version_10(void);

/* The version of the library's built-in cryptographic provider: 1. */
uint32_t GetDllVersionNumber(void);

/* ---- Errors ---- */

/* Writes the message of the SQLCA's sqlcode, cut to fit `size` bytes with its terminator, and returns the buffer. */
char* sqlerror_message(SQLCA* sqlca, char* buffer, uint32_t size);

/* Prints that message on the standard error stream and ends the process with exit code -1. */
void sqlstop(SQLCA* sqlca);

/* ---- Connections. Unless told otherwise, a function returns 1 for success and 0 for failure. ---- */

/*
 * Connects and makes the connection the current one. It is known by its ConnectionName, or is the one unnamed
 * connection, and replaces an older connection of the same name.
 */
int db_string_connect(SQLCA* sqlca, const char* connection_string);

/* Ends the connection that ConnectionName names, every connection for the name "all", or else the current one. */
int db_string_disconnect(SQLCA* sqlca, const char* connection_string);

/* One round trip on the current connection. The last three arguments are ignored. */
void db_ping_server(SQLCA* sqlca, uint32_t ignored_1, void* ignored_2, void* ignored_3);

/* For another thread or a callback: asks the server to abandon the SQLCA's request. 1 when a cancel was sent. */
int db_cancel_request(SQLCA* sqlca);

/* For another thread or a callback: 1 while a call is running on the SQLCA. */
int db_is_working(SQLCA* sqlca);

/* Tells the server that the time zone offset of this computer has changed. */
int db_time_change(SQLCA* sqlca);

/* Change the character set in which the current connection exchanges CHAR values, or NCHAR values. */
int db_change_char_charset(SQLCA* sqlca, const char* charset);
int db_change_nchar_charset(SQLCA* sqlca, const char* charset);

/* Asks the server to delete one of its files. */
void db_delete_file(SQLCA* sqlca, const char* file_name);

/* 1 when the server wants the identifier in double quotes. */
int sql_needs_quotes(SQLCA* sqlca, const char* identifier);

enum {
    QV_INFO_SERVER_VERSION = 1,
    QV_INFO_SERVER_NAME = 2,
    QV_INFO_DATABASE_NAME = 3,
    QV_INFO_SERVER_NAME_ALIAS = 4,
    QV_INFO_SERVER_VERSION_ALIAS = 5
};

/* Fetches a QV_INFO_... item into the first variable. Any other item returns 0 and leaves the SQLCA alone. */
int db_connection_info(SQLCA* sqlca, uint16_t item, SQLDA* output);

enum {
    QV_GET_PEER_ADDRESS = 0, /* of the current connection */
    QV_GET_LIBRARY_VERSION = 1
};

/* Writes a QV_GET_... property as text, cut to fit `size` bytes with its terminator. */
int db_get_property(SQLCA* sqlca, int32_t property, char* buffer, int32_t size);

enum {
    /* "OrlimarJDBC", "PHP", "PerlDBD" or "DBEXPRESS". The first one set holds until the library stops. */
    QV_SET_CLIENT_TYPE = 0
};

/* Sets a QV_SET_... property. */
int db_set_property(SQLCA* sqlca, uint32_t property, const char* value);

/* ---- Servers and databases. Each function returns 1 for success and 0 for failure, unless told otherwise. ---- */

/* Starts a personal server unless one answers. sqlerrd[QV_DETAIL_RUNNING_COUNT] becomes its process id, or else 0. */
int db_start_engine(SQLCA* sqlca, const char* connection_string);

int db_stop_engine(SQLCA* sqlca, const char* connection_string);

/* A database that is already running counts as started. */
int db_start_database(SQLCA* sqlca, const char* connection_string);

int db_stop_database(SQLCA* sqlca, const char* connection_string);

/* Looks for a server by name, or for the default server with null. Returns its flag word, or 0 when none answers. */
uint16_t db_find_engine(SQLCA* sqlca, const char* server_name);

/* Tests whether the server answers and, when `log_in` is not 0, whether its database accepts the login. */
int db_string_ping_server(SQLCA* sqlca, const char* connection_string, uint32_t log_in);

/* The texts are valid only during the callback. */
typedef struct a_located_server {
    uint32_t protocol;
    uint32_t port;
    const char* name;
    const char* address;
    const char* database; /* null when the server named none */
} a_located_server;

QV_ASSERT_LAYOUT(located_server, sizeof(a_located_server) == 32 && offsetof(a_located_server, name) == 8);

/* Called once for each database of each server. Returns 0 to be called no more. */
typedef int (*a_locate_callback)(SQLCA* sqlca, const a_located_server* server, void* user_data);

/* Searches the network for TCP/IP servers, which takes some seconds. A null callback returns 0 at once. */
int db_locate_servers(SQLCA* sqlca, a_locate_callback callback, void* user_data);
int db_locate_servers_ex(SQLCA* sqlca, a_locate_callback callback, void* user_data, uint32_t options);

/* ---- Callbacks and options ---- */

/* With its own SQLCA a callback may call only db_cancel_request and db_is_working. */
enum {
    QV_CALLBACK_CALL_BEGINS = 0,    /* an a_plain_callback */
    QV_CALLBACK_WAITING = 1,        /* an a_plain_callback, every 100 ms while a request waits */
    QV_CALLBACK_CALL_ENDS = 2,      /* an a_plain_callback */
    QV_CALLBACK_SERVER_MESSAGE = 7, /* an a_message_callback */
    QV_CALLBACK_DROPPED = 8,        /* an a_text_callback with the ConnectionName; on any thread, at any time */
    QV_CALLBACK_LOG_LINE = 9,       /* an a_text_callback with a line of the debug log; on any thread */
    QV_CALLBACK_SLOTS = 10          /* the indices without a name are stored, but never called */
};

typedef void (*a_plain_callback)(SQLCA* sqlca);
typedef void (*a_text_callback)(SQLCA* sqlca, const char* text);
typedef void (*a_message_callback)(SQLCA* sqlca, uint8_t type, uint32_t code, uint16_t length, const char* text);

/* Any of the three, cast. */
typedef void (*a_callback)(void);

/* Sets a callback of this SQLCA, or removes it with null. An index outside the slots is ignored. */
void db_register_a_callback(SQLCA* sqlca, int32_t index, a_callback callback);

enum {
    /* The indicator of a truncated zero-terminated value does not count the terminator. */
    QV_OPTION_INDICATOR_WITHOUT_TERMINATOR = 1,
    /* Accepted, and without effect. */
    QV_OPTION_INERT = 2
};

/* Switches a QV_OPTION_... of this SQLCA on, or off with 0. */
void db_interface_option(SQLCA* sqlca, uint32_t option, uint32_t value);

/* ---- Memory that the library and its caller hand to each other ---- */

/* Null for size 0 and when memory is exhausted. */
void* DBAlloc(size_t size);

/* As DBAlloc for a null block; frees the block for size 0. Otherwise, exhausted memory ends the process. */
void* DBRealloc(void* block, size_t size);

/* Accepts null. */
void DBFree(void* block);

/* ---- Making and freeing SQLDAs ---- */

/* An area of up to 32767 empty variables, none in use, with an indicator each or without. Null on failure. */
SQLDA* alloc_sqlda(uint32_t count);
SQLDA* alloc_sqlda_noind(uint32_t count);

/* Free the area alone; the area and its indicators; or those and every variable's data. All accept null. */
void free_sqlda_noind(SQLDA* sqlda);
void free_sqlda(SQLDA* sqlda);
void free_filled_sqlda(SQLDA* sqlda);

/*
 * Gives each variable in use a buffer for its type and length, and adds prefix and terminator to its sqllen. Long types
 * become counted ones. Returns the area, or null when memory is exhausted.
 */
SQLDA* fill_sqlda(SQLDA* sqlda);

/* As fill_sqlda, but makes each variable a QV_TYPE_TEXT for its value in printed form, of at most `max_length`. */
SQLDA* fill_s_sqlda(SQLDA* sqlda, uint32_t max_length);

/* The bytes that a variable's value needs as it is, and in printed form. The first variable has index 0. */
uint32_t sqlda_storage(SQLDA* sqlda, int32_t index);
uint32_t sqlda_string_length(SQLDA* sqlda, int32_t index);

/* ---- Descriptors: SQLDAs with indicators, handled through functions. The first variable has index 1. ---- */

enum {
    QV_FIELD_TYPE = 0,
    QV_FIELD_LENGTH = 1,
    QV_FIELD_DATA_LENGTH = 2, /* cannot be set */
    QV_FIELD_PRECISION = 3,
    QV_FIELD_SCALE = 4,
    QV_FIELD_NULLABLE = 5, /* cannot be set */
    QV_FIELD_INDICATOR = 6
};

/* What a function does when the SQLCA already holds a warning (`on_warning`) or an error (`on_error`). */
enum {
    QV_PENDING_CLEAR = 0, /* clears it and goes on */
    QV_PENDING_KEEP = 1,  /* goes on */
    QV_PENDING_RETURN = 2 /* does nothing */
};

/* Null on failure. */
SQLDA* alloc_descriptor(SQLCA* sqlca, uint16_t count);

/* Frees the descriptor with its data. Returns 0. */
int dealloc_descriptor(SQLCA* sqlca, SQLDA* descriptor);

/* The number of variables in use. */
int get_descriptor_count(SQLCA* sqlca, SQLDA* descriptor);
void set_descriptor_count(SQLCA* sqlca, SQLDA* descriptor, uint32_t count);

/* A QV_FIELD_... of one variable. Getting returns 0 on failure; setting always returns 0. */
int32_t get_descriptor_field(SQLCA* sqlca, SQLDA* descriptor, uint16_t index, uint32_t field, uint32_t on_warning,
                             uint32_t on_error);
int set_descriptor_field(SQLCA* sqlca, SQLDA* descriptor, uint16_t index, uint32_t field, int16_t value,
                         uint32_t on_warning, uint32_t on_error);

/*
 * Copy a variable's value out or in. `type` must be the variable's own, or QV_TYPE_TEXT for a date or time in text
 * form. Texts and counted values are cut to fit, with warning 101; of any other type exactly `size` bytes are copied.
 */
void get_descriptor_data(SQLCA* sqlca, SQLDA* descriptor, uint16_t index, uint16_t type, void* buffer, uint16_t size,
                         uint32_t on_warning, uint32_t on_error);
void set_descriptor_data(SQLCA* sqlca, SQLDA* descriptor, uint16_t index, uint16_t type, const void* buffer,
                         uint16_t size, uint32_t on_warning, uint32_t on_error);

/* Records -181 when the variable is NULL. */
void check_descriptor_null_value(SQLCA* sqlca, SQLDA* descriptor, uint16_t index);

/* ---- Embedded SQL statements and backup ---- */

#ifdef __cplusplus
}
#endif

#endif
