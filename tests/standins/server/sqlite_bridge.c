/*
 * Offers SQLite as a table of function pointers in the Windows calling convention, so that Windows
 * code can call the host's library. A caller opens a database, prepares a statement, then binds,
 * steps and reads, and resets before it binds again. Handles belong to the caller, who has to
 * finalize the statements and close the database.
 */
#include "sqlite_bridge.h"

#include <sqlite3.h>
#include <stddef.h>

enum { lock_wait_ms = 30000, steps_between_looks = 1000 };

static BRIDGE_CALL sqlite3* open_database(const char* host_path) {
    sqlite3* database = NULL;
    if (sqlite3_open(host_path, &database) != SQLITE_OK) {
        /* SQLite usually hands out a handle even when opening fails, and it has to be closed too. */
        sqlite3_close(database);
        return NULL;
    }
    sqlite3_busy_timeout(database, lock_wait_ms);
    /* Commits no longer wait for the disk, which is faster, but a power loss can damage the file. */
    sqlite3_exec(database, "PRAGMA synchronous = OFF", NULL, NULL, NULL);
    return database;
}

static BRIDGE_CALL void close_database(sqlite3* database) {
    /* With statements still open, the connection lives on until the last one is finalized. */
    sqlite3_close_v2(database);
}
static BRIDGE_CALL const char* error_text(sqlite3* database) {
    return sqlite3_errmsg(database);
}
static BRIDGE_CALL int in_transaction(sqlite3* database) {
    return !sqlite3_get_autocommit(database);
}
static BRIDGE_CALL int total_changes(sqlite3* database) {
    return sqlite3_total_changes(database);
}

/* SQLite itself calls this, so it keeps the host's calling convention. A result other than 0
   interrupts the running statement, which step then reports as bridge_failed. */
static int is_raised(void* flag) {
    return __atomic_load_n((int*)flag, __ATOMIC_RELAXED);
}

static BRIDGE_CALL void watch(sqlite3* database, int* flag) {
    sqlite3_progress_handler(database, steps_between_looks, is_raised, flag);
}

static BRIDGE_CALL sqlite3_stmt* prepare(sqlite3* database, const char* text, int size) {
    sqlite3_stmt* statement = NULL;
    /* Only the first statement in the text is compiled. The result is NULL on an error and also
       for text that holds no statement. */
    sqlite3_prepare_v2(database, text, size, &statement, NULL);
    return statement;
}

static BRIDGE_CALL void finalize(sqlite3_stmt* statement) {
    sqlite3_finalize(statement);
}
static BRIDGE_CALL int read_only(sqlite3_stmt* statement) {
    return sqlite3_stmt_readonly(statement);
}
static BRIDGE_CALL int parameter_count(sqlite3_stmt* statement) {
    return sqlite3_bind_parameter_count(statement);
}
static BRIDGE_CALL int column_count(sqlite3_stmt* statement) {
    return sqlite3_column_count(statement);
}

static BRIDGE_CALL void describe(sqlite3_stmt* statement, int column, struct bridge_column* description) {
    description->name = sqlite3_column_name(statement, column);
    description->declared_type = sqlite3_column_decltype(statement, column);
    description->table = sqlite3_column_table_name(statement, column);
    description->origin = sqlite3_column_origin_name(statement, column);
}

static BRIDGE_CALL void bind_value(sqlite3_stmt* statement, int parameter, const struct bridge_value* value) {
    /* Callers count parameters from 0, SQLite from 1. */
    const int number = parameter + 1;
    switch (value->kind) {
        case bridge_null: sqlite3_bind_null(statement, number); break;
        case bridge_integer: sqlite3_bind_int64(statement, number, value->integer); break;
        case bridge_real: sqlite3_bind_double(statement, number, value->real); break;
        /* SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go right after
           the call. */
        case bridge_text: sqlite3_bind_text(statement, number, value->bytes, value->size, SQLITE_TRANSIENT); break;
        case bridge_blob: sqlite3_bind_blob(statement, number, value->bytes, value->size, SQLITE_TRANSIENT); break;
    }
}

static BRIDGE_CALL enum bridge_step step(sqlite3_stmt* statement) {
    switch (sqlite3_step(statement)) {
        case SQLITE_ROW: return bridge_row;
        case SQLITE_DONE: return bridge_done;
        default: return bridge_failed;
    }
}

static enum bridge_kind kind_of(int type) {
    switch (type) {
        case SQLITE_INTEGER: return bridge_integer;
        case SQLITE_FLOAT: return bridge_real;
        case SQLITE_TEXT: return bridge_text;
        case SQLITE_BLOB: return bridge_blob;
        default: return bridge_null;
    }
}

/* Every form of the value is filled in, by SQLite's own conversions. */
static BRIDGE_CALL void read_value(sqlite3_stmt* statement, int column, struct bridge_value* value) {
    /* The type must be read first, since the conversions below can change it. The size is asked
       for after the bytes so that it fits their form: the integer 42 also gives 42.0, the text 42
       and size 2. The bytes last only until the next step, reset or finalize. */
    value->kind = kind_of(sqlite3_column_type(statement, column));
    value->integer = sqlite3_column_int64(statement, column);
    value->real = sqlite3_column_double(statement, column);
    value->bytes = sqlite3_column_blob(statement, column);
    value->size = sqlite3_column_bytes(statement, column);
}

static BRIDGE_CALL void reset(sqlite3_stmt* statement) {
    sqlite3_reset(statement);
}

BRIDGE_CALL const struct bridge_entries* sqlite_bridge(void) {
    /* The order must match the fields of bridge_entries. */
    static const struct bridge_entries entries = {
        open_database, close_database,  error_text,   in_transaction, total_changes, watch, prepare,    finalize,
        read_only,     parameter_count, column_count, describe,       bind_value,    step,  read_value, reset};
    return &entries;
}
