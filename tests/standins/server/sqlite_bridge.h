/* What the test server needs of SQLite. The host's compiler and the Windows compiler both read this file. */
#pragma once

#include <stdint.h>

#define BRIDGE_CALL __attribute__((ms_abi))

typedef struct sqlite3 sqlite3;
typedef struct sqlite3_stmt sqlite3_stmt;

enum bridge_kind { bridge_null, bridge_integer, bridge_real, bridge_text, bridge_blob };
enum bridge_step { bridge_failed, bridge_row, bridge_done };

struct bridge_value {
    enum bridge_kind kind;
    int64_t integer;
    double real;
    const char* bytes;
    int32_t size;
};

/* The last three are null for a computed column. */
struct bridge_column {
    const char* name;
    const char* declared_type;
    const char* table;
    const char* origin;
};

struct bridge_entries {
    sqlite3*(BRIDGE_CALL* open)(const char* host_path);
    void(BRIDGE_CALL* close)(sqlite3* database);
    const char*(BRIDGE_CALL* error_text)(sqlite3* database);
    int(BRIDGE_CALL* in_transaction)(sqlite3* database);
    int(BRIDGE_CALL* total_changes)(sqlite3* database);
    /* While *flag is not 0, whatever runs on the database fails. Any thread may change it. */
    void(BRIDGE_CALL* watch)(sqlite3* database, int* flag);

    sqlite3_stmt*(BRIDGE_CALL* prepare)(sqlite3* database, const char* text, int size);
    void(BRIDGE_CALL* finalize)(sqlite3_stmt* statement);
    int(BRIDGE_CALL* read_only)(sqlite3_stmt* statement);
    int(BRIDGE_CALL* parameter_count)(sqlite3_stmt* statement);
    int(BRIDGE_CALL* column_count)(sqlite3_stmt* statement);
    void(BRIDGE_CALL* describe)(sqlite3_stmt* statement, int column, struct bridge_column* description);
    void(BRIDGE_CALL* bind)(sqlite3_stmt* statement, int parameter, const struct bridge_value* value);
    enum bridge_step(BRIDGE_CALL* step)(sqlite3_stmt* statement);
    void(BRIDGE_CALL* read)(sqlite3_stmt* statement, int column, struct bridge_value* value);
    void(BRIDGE_CALL* reset)(sqlite3_stmt* statement);
};
