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

QV_ASSERT_LAYOUT(sqlca, sizeof(SQLCA) == 136 && offsetof(SQLCA, sqlcabc) == 8 && offsetof(SQLCA, sqlcode) == 12 &&
                            offsetof(SQLCA, sqlerrml) == 16 && offsetof(SQLCA, sqlerrmc) == 18 &&
                            offsetof(SQLCA, sqlerrp) == 88 && offsetof(SQLCA, sqlerrd) == 96 &&
                            offsetof(SQLCA, sqlwarn) == 120 && offsetof(SQLCA, reserved) == 128 &&
                            offsetof(SQLCA, sqlstate) == 130);

enum {
    QV_DETAIL_RUNNING_COUNT = 1, /* summed over calls; after db_start_engine the new server's process id */
    QV_DETAIL_ROW_COUNT = 2,     /* rows fetched or affected; zeroed by each call */
    QV_DETAIL_ATTRIBUTE = 3      /* a statement's attribute or a further count; zeroed by each call */
};

/* ---- SQLCODEs ---- */

/* The codes that the library reports or has a text for. A server may send others, together with their texts. */
enum {
    QV_SQLCODE_LOWEST_SERVER_ERROR = -1124,
    QV_SQLCODE_KERBEROS_UNAVAILABLE = -1070,
    QV_SQLCODE_KERBEROS_LOGIN_FAILED = -1069,
    QV_SQLCODE_SERVER_START_CODE_17 = -1033,
    QV_SQLCODE_SERVER_START_CODE_15 = -935,
    QV_SQLCODE_SERVER_START_CODE_13 = -934,
    QV_SQLCODE_CLIENT_OUT_OF_MEMORY = -876,
    QV_SQLCODE_CHARSET_REFUSED = -869,
    QV_SQLCODE_INVALID_VARIABLE_LENGTH = -856,
    QV_SQLCODE_PREFETCH_FAILED = -853,
    QV_SQLCODE_SERVER_START_CODE_12 = -840,
    QV_SQLCODE_CONNECTION_REFUSED = -838,
    QV_SQLCODE_CONNECTION_FAILED = -832,
    QV_SQLCODE_ENCRYPTION_FAILED = -829,
    QV_SQLCODE_SERVER_START_CODE_16 = -816,
    QV_SQLCODE_MISSING_ARGUMENT = -760,
    QV_SQLCODE_INVALID_HOST_TYPE = -759,
    QV_SQLCODE_DATA_SOURCE_UNUSABLE = -754,
    QV_SQLCODE_INIT_FAILED = -740,
    QV_SQLCODE_NOT_INITIALIZED = -739,
    QV_SQLCODE_INVALID_PARAMETER = -735,
    QV_SQLCODE_ARRAY_ROWS_DIFFER = -700,
    QV_SQLCODE_RESUME_CLOSED_CURSOR = -684,
    QV_SQLCODE_CURSOR_FORWARD_ONLY = -668,
    QV_SQLCODE_INVALID_DESCRIPTOR = -642,
    QV_SQLCODE_DESCRIPTOR_ASSIGNMENT = -641,
    QV_SQLCODE_INVALID_DESCRIPTOR_INDEX = -640,
    QV_SQLCODE_UNTERMINATED_STRING = -634,
    QV_SQLCODE_UNTYPED_VALUE = -624,
    QV_SQLCODE_CONNECTION_LOST = -308,
    QV_SQLCODE_SERVER_ERROR_306 = -306,
    QV_SQLCODE_RUNTIME_FAILURE = -300,
    QV_SQLCODE_CANCELLED = -299,
    QV_SQLCODE_SQLCA_BUSY = -298,
    QV_SQLCODE_INTEGRATED_LOGIN_FAILED = -245,
    QV_SQLCODE_NO_USER_OR_PASSWORD = -205,
    QV_SQLCODE_INVALID_OPTION = -200,
    QV_SQLCODE_ROW_UNAVAILABLE = -197,
    QV_SQLCODE_NOT_ENOUGH_VARIABLES = -188,
    QV_SQLCODE_SQLDA_TOO_SMALL = -182,
    QV_SQLCODE_NO_INDICATOR = -181,
    QV_SQLCODE_CURSOR_NOT_OPEN = -180,
    QV_SQLCODE_CURSOR_ALREADY_OPEN = -172,
    QV_SQLCODE_CURSOR_NOT_DECLARED = -170,
    QV_SQLCODE_INVALID_COLUMN_NUMBER = -159,
    QV_SQLCODE_CONVERSION_FAILED = -157,
    QV_SQLCODE_INVALID_SQLDA = -155,
    QV_SQLCODE_NO_USER_ID = -140,
    QV_SQLCODE_INVALID_STATEMENT_TEXT = -132,
    QV_SQLCODE_SYNTAX_ERROR = -131,
    QV_SQLCODE_UNKNOWN_STATEMENT = -130,
    QV_SQLCODE_UNKNOWN_CONNECTION = -108,
    QV_SQLCODE_LOGIN_FAILED = -105,
    QV_SQLCODE_NOT_CONNECTED = -101,
    QV_SQLCODE_SERVER_NOT_FOUND = -100,
    QV_SQLCODE_SERVER_ALREADY_RUNNING = -96,
    QV_SQLCODE_CONNECTION_STRING_ERROR = -95,
    QV_SQLCODE_MISSING_IDENTIFIER = -90,
    QV_SQLCODE_PROTOCOL_MISMATCH = -88,
    QV_SQLCODE_DATABASE_NAME_NEEDED = -87,
    QV_SQLCODE_SERVER_START_CODE_4 = -86,
    QV_SQLCODE_COMMUNICATION_ERROR = -85,
    QV_SQLCODE_INVALID_DATABASE = -84,
    QV_SQLCODE_DATABASE_NOT_FOUND = -83,
    QV_SQLCODE_DATABASE_START_FAILED = -82,
    QV_SQLCODE_SERVER_START_CODE_255 = -81,
    QV_SQLCODE_SERVER_START_FAILED = -80,
    QV_SQLCODE_SERVER_START_REFUSED = -78,
    QV_SQLCODE_DATABASE_ALREADY_RUNNING = -77,
    QV_SQLCODE_DATABASE_NOT_RUNNING = -76,
    QV_SQLCODE_NOTHING_TO_START = -72,
    QV_SQLCODE_OK = 0,
    QV_SQLCODE_NOT_FOUND = 100,
    QV_SQLCODE_TRUNCATED = 101,
    QV_SQLCODE_NO_VALUE = 103,
    QV_SQLCODE_ROW_WARNING = 104,
    QV_SQLCODE_CURSOR_NOT_OPENED = 105,
    QV_SQLCODE_NOT_EXECUTED = 111,
    QV_SQLCODE_CHARSET_DIFFERS = 114,
    QV_SQLCODE_CHARSET_UNSUPPORTED = 115,
    QV_SQLCODE_LANGUAGE_UNSUPPORTED = 116,
    QV_SQLCODE_LOCALE_UNSUPPORTED = 117,
    QV_SQLCODE_NEEDS_QUOTES = 200,
    QV_SQLCODE_HIGHEST_SERVER_WARNING = 201
};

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

QV_ASSERT_LAYOUT(sqlvar, sizeof(a_sqlvar) == 56 && offsetof(a_sqlvar, sqllen) == 2 &&
                             offsetof(a_sqlvar, sqldata) == 8 && offsetof(a_sqlvar, sqlind) == 16 &&
                             offsetof(a_sqlvar, sqlname) == 24);
QV_ASSERT_LAYOUT(sqlda, offsetof(SQLDA, sqldabc) == 8 && offsetof(SQLDA, sqln) == 12 && offsetof(SQLDA, sqld) == 14 &&
                            offsetof(SQLDA, sqlvar) == 16);

/* ---- Start and stop ---- */

/*
 * Prepares the SQLCA, formatting it unless it already begins with QV_SQLCA_ID; the first one starts the library. Calls
 * may be nested. Returns 1 for any SQLCA but null, so test sqlcode: it is -740 when the library could not start. A
 * record formatted here is zero but for its identifier and size, so that its sqlstate is empty until a call reports
 * through it; one that already has the identifier gets sqlcode 0 and sqlstate "00000" and keeps the rest.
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

enum {
    QV_LOCATE_NUMERIC_ADDRESSES = 0x1, /* rather than host names */
    QV_LOCATE_DATABASE_NAMES = 0x2,
    QV_LOCATE_ADDRESSES_WITH_PORT = 0x4
};

/*
 * Searches the network for TCP/IP servers, which takes some seconds. `options` is a sum of QV_LOCATE_... values. A null
 * callback returns 0 at once.
 */
int db_locate_servers(SQLCA* sqlca, a_locate_callback callback, void* user_data);
int db_locate_servers_ex(SQLCA* sqlca, a_locate_callback callback, void* user_data, uint32_t options);

/* ---- Callbacks and options ---- */

/*
 * With its own SQLCA a callback may call only db_cancel_request and db_is_working. One that may run on any thread must
 * not call db_init or db_fini at all.
 */
enum {
    QV_CALLBACK_CALL_BEGINS = 0,    /* an a_plain_callback */
    QV_CALLBACK_WAITING = 1,        /* an a_plain_callback, every 100 ms while a request waits */
    QV_CALLBACK_CALL_ENDS = 2,      /* an a_plain_callback */
    QV_CALLBACK_SERVER_MESSAGE = 7, /* an a_message_callback */
    QV_CALLBACK_DROPPED = 8,        /* an a_text_callback with the ConnectionName or null; on any thread, any time */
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

/*
 * The calls that the preprocessor generates for SQL statements. Each needs a current connection, except the three
 * connection calls at the end, and reports only through the SQLCA. Arguments named `reserved` are ignored.
 *
 * Statements are named by the number that their prepare hands out, cursors by a name whose case does not matter. Both
 * belong to the connection that was current when they were made.
 *
 * After a call, sqlerrd[2] holds the number of rows fetched or affected, and sqlerrd[1] has grown by the server's
 * second count. An SQLDA for an array of r rows holds the variables of the first row, then those of the second, and so
 * on; every row must repeat the types and lengths of the first.
 */

/* The low byte of the `flags` of a prepare. With any other value the statement gets a new number. */
enum {
    QV_PREPARE_REUSE_NUMBER = 1,  /* replace the statement whose number is passed in, unless that is 0 */
    QV_PREPARE_DROP_AFTER_USE = 2 /* drop the statement after its execute, or when its cursor is closed */
};

/* The `flags` of a describe. A prepare takes them shifted left by QV_PREPARE_DESCRIBE_SHIFT. */
enum {
    QV_DESCRIBE_OUTPUT = 0x1,
    QV_DESCRIBE_INPUT = 0x2,
    QV_DESCRIBE_REPORT_COMPLETE = 0x8, /* set sqlerrd[2] to 1 when the description is complete */
    QV_PREPARE_DESCRIBE_SHIFT = 8
};

/* The `name_choice` of a describe. */
enum { QV_NAME_COLUMN = 0, QV_NAME_LABEL = 1 };

/* The `flags` of a declare or an open. Other bits are passed to the server. */
enum {
    QV_OPEN_CLOSE_WITH_TRANSACTION = 0x1, /* the server may close the cursor when a transaction ends */
    QV_OPEN_NO_PREFETCH = 0x4,
    QV_OPEN_FETCH_SIZE = 0x20,    /* open only: `fetch_size` holds for every fetch that gives none */
    QV_OPEN_FORWARD_ONLY = 0x4000 /* only relative fetches with the offsets 0 and 1 */
};

/* The `kind` of a fetch. */
enum {
    QV_FETCH_RELATIVE = 0, /* offset 1 is the next row, 0 the current one, -1 the one before */
    QV_FETCH_ABSOLUTE = 1
};

/* The `options` of a fetch. */
enum {
    QV_FETCH_NO_PREFETCH = 0x08,  /* neither use prefetched rows nor ask for any */
    QV_FETCH_BYPASS_CACHE = 0x10, /* do not use the rows prefetched so far */
    QV_FETCH_SIZE = 0x20          /* pass `fetch_size` to the server; a size of 0 turns prefetching off */
};

/* The `options` of dbpp_get_data. */
enum {
    QV_GET_DATA_SECOND_VARIABLE = 0x1 /* the server also fills the second variable of the SQLDA */
};

/* The `mode` of dbpp_commit. Any other value is a plain commit. */
enum {
    QV_COMMIT_RELEASE = 1,    /* disconnect after a successful commit */
    QV_COMMIT_SECOND_FORM = 2 /* send the server's second form of commit */
};

/*
 * Prepares `text` and stores its number in *statement. With an SQLDA, the same round trip describes the statement as
 * dbpp_describe does. After a syntax error sqlerrd[2] holds what the server says of its place.
 */
void dbpp_prepare_describe(SQLCA* sqlca, const char* reserved1, const char* reserved2, uint16_t* statement,
                           const char* text, SQLDA* reserved3, SQLDA* description, uint32_t flags,
                           uint16_t describe_option);

/*
 * Prepares, describes and executes in one round trip. Warning 111 passes on that the server wants the statement kept.
 * With QV_PREPARE_DROP_AFTER_USE no number is handed out.
 */
void dbpp_prepare_describe_exec(SQLCA* sqlca, const char* reserved1, const char* reserved2, uint16_t* statement,
                                const char* text, SQLDA* input, SQLDA* description, uint32_t flags,
                                uint16_t describe_option);

/* Prepares, executes and drops `text` in one round trip. Either SQLDA may be null. */
void dbpp_prepare_exec_drop(SQLCA* sqlca, const char* text, SQLDA* input, SQLDA* output);

/* Drops a statement, and a closed cursor that was declared on it. The server learns of it with the next request. */
void dbpp_dropstmt(SQLCA* sqlca, const char* reserved1, const char* reserved2, const uint16_t* statement);

/* Executes a prepared statement once for each of `rows` rows, at least one. Either SQLDA may be null. */
void dbpp_execute_array(SQLCA* sqlca, const char* reserved1, const char* reserved2, const uint16_t* statement,
                        SQLDA* input, SQLDA* output, uint16_t rows);

/* dbpp_execute_array for one row. */
void dbpp_execute_into(SQLCA* sqlca, const char* reserved1, const char* reserved2, const uint16_t* statement,
                       SQLDA* input, SQLDA* output);

/* Executes a text that has no host variables. */
void dbpp_execute_imm(SQLCA* sqlca, const char* text, uint16_t reserved);

/*
 * Puts the types, lengths and names of a statement's values into the SQLDA. sqld becomes their number even when sqln
 * is too small for it. A null SQLDA does nothing.
 */
void dbpp_describe(SQLCA* sqlca, const char* reserved1, const char* reserved2, const uint16_t* statement,
                   SQLDA* description, uint32_t flags);

/* dbpp_describe with a choice between names and labels. */
void dbpp_describe_usertypes(SQLCA* sqlca, const char* reserved1, const char* reserved2, const uint16_t* statement,
                             SQLDA* description, uint32_t flags, uint16_t name_choice);

/* dbpp_describe for an open cursor. */
void dbpp_describe_cursor(SQLCA* sqlca, const char* cursor, SQLDA* description, uint32_t flags);

/* dbpp_describe_cursor with a choice between names and labels. */
void dbpp_describe_usertypes_cursor(SQLCA* sqlca, const char* cursor, SQLDA* description, uint32_t flags,
                                    uint16_t name_choice);

/*
 * Stores the names of the values of an open cursor, or of the statement when `cursor` is null, as the data of text
 * variables, so that they may be longer than sqlname. The indicator is -1 without a name, and the name's length when
 * it was cut.
 */
void dbpp_describe_names(SQLCA* sqlca, const char* reserved1, const char* reserved2, const uint16_t* statement,
                         const char* cursor, SQLDA* names, uint32_t flags, uint16_t describe_option);

/* dbpp_describe_names with a choice between names and labels. */
void dbpp_describe_usertypes_names(SQLCA* sqlca, const char* reserved1, const char* reserved2,
                                   const uint16_t* statement, const char* cursor, SQLDA* names, uint32_t flags,
                                   uint16_t describe_option, uint16_t name_choice);

/* Declares a cursor on a prepared statement, replacing a closed one of that name. Sends nothing. */
void dbpp_declare(SQLCA* sqlca, const char* cursor, const char* reserved1, const char* reserved2,
                  const uint16_t* statement, uint32_t flags);

/* Opens a cursor with the given input values, if any. With a statement number it declares the cursor first. */
void dbpp_open(SQLCA* sqlca, const char* cursor, const char* reserved1, const char* reserved2,
               const uint16_t* statement, SQLDA* input, uint16_t fetch_size, uint16_t open_option, uint32_t flags);

/* Closes a cursor, which stays declared. */
void dbpp_close(SQLCA* sqlca, const char* cursor);

/* Receives the server's explanation of an open cursor in the first variable. */
void dbpp_explain(SQLCA* sqlca, const char* cursor, uint16_t reserved, SQLDA* output);

/*
 * Moves a cursor and receives its new row; SQLCODE is 100 when there is none. The SQLDA needs a variable for each
 * column, and a column whose sqldata is null is left out. Without an SQLDA the cursor only moves.
 *
 * With 100, sqlerrd[2] counts no rows: it says how far past the end of the rows the fetch went, 0 when it went from
 * the last row to behind it and 1 for the next row from there.
 *
 * A fetch that ends early keeps its SQLCODE, also when it lost its link after it had stored rows, and sqlerrd[2]
 * counts the rows that it stored, each whole with its indicators and lengths. A cancelled fetch (-299) leaves the
 * cursor on the last row that it stored, or where it stood before when it stored none, unless its request had left
 * already: nobody knows then where the server's cursor stands, and until a fetch has moved the cursor, get data,
 * positioned update and delete are refused with -197 "24503", sending nothing.
 */
void dbpp_fetch(SQLCA* sqlca, const char* cursor, uint16_t kind, int32_t offset, SQLDA* output, uint16_t fetch_size,
                uint16_t options);

/*
 * dbpp_fetch for up to `rows` consecutive rows. When only some are left, SQLCODE is 0, or a warning of the rows such
 * as 101 for a value that was cut, sqlerrd[2] counts them, the indicators of the other rows are -1 and the cursor
 * stands behind the last row; rows without indicators give -181 then. So they are after a row that is not available
 * (-197) behind stored rows. A fetch that ends early in any other way leaves the indicators and lengths of the array's
 * rows behind those that it stored as they were, though the row right behind them may hold values of a row that
 * failed or that a cancel or the end of the link cut short.
 *
 * A row that fails ends the fetch, and the cursor stands on it; the next fetch begins behind it. The row is stored and
 * counted in sqlerrd[2] when one of its values failed here, such as -181 for a NULL without an indicator, and neither
 * when the server failed it or said that it is not available (-197). When the server sent rows behind it, a cursor
 * that can scroll takes the server back to that row; should the server refuse, those rows are lost and, until a fetch
 * has moved the cursor, get data, positioned update and delete are refused with -197 "24503", sending nothing. A
 * cursor opened to move forward only keeps them for the next fetches, and refuses the same calls and a fetch at offset
 * 0 with -197 until it stands on the last of them; a kept row that variables of another type cannot take fails alone
 * with -157 "53018".
 */
void dbpp_fetch_array(SQLCA* sqlca, const char* cursor, uint16_t kind, int32_t offset, SQLDA* output,
                      uint16_t fetch_size, uint16_t options, uint16_t rows);

/*
 * Receives in the first variable the piece of a column of the current row that starts at `offset`. Columns count from
 * 1. Warning 101 says that more follows.
 */
void dbpp_get_data(SQLCA* sqlca, const char* cursor, uint16_t column, uint32_t offset, SQLDA* output, uint16_t options);

/* Inserts `rows` rows through a cursor. The output SQLDA, which may be null, receives the values as stored. */
void dbpp_put_array(SQLCA* sqlca, const char* cursor, SQLDA* input, SQLDA* output, uint16_t rows);

/* dbpp_put_array for one row. */
void dbpp_put_into(SQLCA* sqlca, const char* cursor, SQLDA* input, SQLDA* output);

/* Updates the current row of a cursor. The SQLDA needs a variable for each column. */
void dbpp_update(SQLCA* sqlca, const char* cursor, SQLDA* input);

/* Deletes the current row of a cursor. The two names, which may be null, are passed to the server. */
void dbpp_delete(SQLCA* sqlca, const char* cursor, const char* first_name, const char* second_name);

/* Moves a cursor on to the next result set of its procedure, which may have other columns. */
void dbpp_resume(SQLCA* sqlca, const char* cursor);

/* Commits the transaction. Sends nothing when the server has said that there is nothing to commit. */
void dbpp_commit(SQLCA* sqlca, uint32_t mode);

/* Rolls the transaction back, and disconnects afterwards when `release` is not 0. */
void dbpp_rollback(SQLCA* sqlca, uint32_t release);

/*
 * Sets a database option to the zero-terminated text of the first variable, or to no value without an SQLDA. Whether
 * `mode` is 1, and the second name, which may be null, are passed to the server.
 */
void dbpp_setoption(SQLCA* sqlca, uint32_t mode, const char* second_name, const char* option, SQLDA* value);

/* Receives the value of a database option in the first variable. */
void dbpp_getoption(SQLCA* sqlca, uint32_t reserved, const char* second_name, const char* option, SQLDA* output);

/* Connects as db_string_connect does with UID, PWD, ENG, CON and DBF. Null arguments are left out. */
void dbpp_connect_40(SQLCA* sqlca, const char* user, const char* password, const char* server, const char* connection,
                     const char* database_file);

/* Disconnects the named connection, the current one for null, or every one for "all". */
void dbpp_disconnect(SQLCA* sqlca, const char* connection);

/* Makes the named connection, or the unnamed one for null, the current one. */
void dbpp_setconnect(SQLCA* sqlca, const char* connection);

/*
 * Runs one step of a backup. The meaning of the operation and its arguments is the server's; the operation decides
 * what comes back:
 *   1, 7, 51                          a count in sqlerrd[2]
 *   2                                 a text in sqlerrmc, counts in sqlerrd[2] and sqlerrd[3]
 *   3, 6, 8, 52, 53, 101, 104, 105    as 2, and data in the first variable, whose indicator becomes 1 when a text came
 *                                     or more data follows
 *   100                               counts in sqlerrd[1] to sqlerrd[3], and 64-bit numbers behind the length prefixes
 *                                     of five binary variables that are not nullable and have 10 bytes of room each
 *   4, 5, 9, 54, 102, 103, 112-114    nothing
 * Any other operation does nothing.
 */
void db_backup(SQLCA* sqlca, uint32_t operation, uint32_t argument1, uint32_t argument2, SQLDA* sqlda);

#ifdef __cplusplus
}
#endif

#endif
