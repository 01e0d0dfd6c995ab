// The named connections of an SQLCA, and the statements and cursors of each. Only the call that holds the context
// touches them. Nothing here sends a request or records an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "esql/host_types.h"
#include "esql/record_table.h"
#include "request/bind_list.h"
#include "request/client_connection.h"
#include "request/cursor/cursor_state.h"
#include "request/statement_requests.h"
#include "utils/memory.h"
#include "utils/ref.h"
#include "utils/try_vector.h"

namespace qv {

struct a_sqlca_context;

// A record that is known by a name, whose case does not matter. The null name equals only itself.
class NamedRecord : public TableRecord {
public:
    using Key = const char*;

    [[nodiscard]] const char* name() const { return name_.get(); }

    // False when memory is exhausted. Only before the record is added to its table.
    [[nodiscard]] bool set_name(const char* name);

    [[nodiscard]] Key key() const { return name(); }
    [[nodiscard]] bool has_key(Key name) const;
    [[nodiscard]] static size_t hash(Key name);

private:
    MemPtr<char[]> name_;
};

struct a_statement_record final : TableRecord {
    using Key = uint16_t;

    explicit a_statement_record(uint16_t statement_number) : number{statement_number} {}

    [[nodiscard]] Key key() const { return number; }
    [[nodiscard]] bool has_key(Key other) const { return number == other; }
    [[nodiscard]] static size_t hash(Key key) { return key; }

    // What the application calls the statement.
    const uint16_t number;
    a_statement_handle handle;
    // The statement is for one use: it goes with its execution, or with a cursor that is declared on it.
    bool drop_with_cursor = false;
    // Known once the output has been described.
    std::optional<uint16_t> output_column_count;
};

// What the binding of one host variable depends on, when the variable's data holds no part of its description.
struct a_bound_variable {
    bool operator==(const a_bound_variable&) const = default;

    int16_t sqltype = 0;
    int16_t sqllen = 0;
    const void* sqldata = nullptr;
    const int16_t* sqlind = nullptr;
};

struct a_cursor_record final : NamedRecord {
    [[nodiscard]] bool is_open() const { return state.is_open(); }

    // Forgets what the last open asked for.
    void reset_open_state();

    // Ends the link to the statement that goes with this cursor. Null when there is none, or it has been freed already.
    [[nodiscard]] Ref<a_statement_record> take_statement_to_drop();

    a_cursor_state state;
    // The binding of the last fetch: a cell for each variable.
    a_bind_list bind_list;
    MemPtr<int32_t[]> cells;
    // The variables as that binding found them; empty when one of them keeps a capacity in its own data, which can
    // change unseen. While they stay the same, so does the binding.
    TryVector<a_bound_variable> bound_variables;
    // The form of each column's variables, which every row shares; empty without memory.
    TryVector<host_form> column_forms;
    uint16_t column_count = 0;

    uint32_t declare_flags = 0;
    uint32_t open_flags = 0;
    // Declared by a call of its own rather than by its open.
    bool declared_explicitly = false;
    std::optional<uint16_t> fetch_size;
    Ref<a_statement_record> statement_to_drop;
};

struct a_connection_record final : NamedRecord {
    // Null after a disconnect that failed. A thread that cancels reads it, so it changes only under the context lock.
    Ref<c_client_connection> connection;
    RecordTable<a_statement_record> statements;
    RecordTable<a_cursor_record> cursors;

    // Texts that are sent must end within their declared length.
    bool login_flag = false;
    bool server_autostarted = false;
    // The bytes of one code unit in the NCHAR charset.
    uint16_t nchar_width = 1;
};

// Connections. The null name is that of the unnamed one.

[[nodiscard]] a_connection_record* connection_record_find(const a_sqlca_context& context, const char* name);

// Makes the connection the current one under that name; null when memory is exhausted. A record of that name is reused,
// without the statements and cursors of its former connection, and keeps its two flags.
[[nodiscard]] a_connection_record* connection_record_register(a_sqlca_context& context, const char* name,
                                                              Ref<c_client_connection> connection, bool login_flag,
                                                              bool server_autostarted);

// Null leaves the context without a current connection.
void connection_record_select(a_sqlca_context& context, a_connection_record* record);

// Closes the record's connection if it is still open, and gives it up. The record stays.
void connection_record_close(a_sqlca_context& context, a_connection_record& record);

// As connection_record_close, and frees the record with its statements and cursors.
void connection_record_remove(a_sqlca_context& context, a_connection_record& record);
void connection_record_remove_by_name(a_sqlca_context& context, const char* name);

// Statements and cursors, of the current connection record. Linking needs one; finding and freeing do not. Freeing a
// record that is gone already does nothing.

// Null for a null number.
[[nodiscard]] a_statement_record* statement_find(const a_sqlca_context& context, const uint16_t* number);

// The next number that no statement has; nothing when all are in use. Linking a statement uses it up.
[[nodiscard]] std::optional<uint16_t> statement_next_number(a_sqlca_context& context);

// Null when memory is exhausted.
[[nodiscard]] Ref<a_statement_record> statement_new(uint16_t number);
void statement_link(a_sqlca_context& context, Ref<a_statement_record> statement);
void statement_free(a_sqlca_context& context, a_statement_record& statement);

// Null for a null name.
[[nodiscard]] a_cursor_record* cursor_find(const a_sqlca_context& context, const char* name);

// Null when memory is exhausted.
[[nodiscard]] Ref<a_cursor_record> cursor_new(const char* name);
void cursor_link(a_sqlca_context& context, Ref<a_cursor_record> cursor);
void cursor_free(a_sqlca_context& context, a_cursor_record& cursor);

// Frees the newest cursor that was declared on the statement, unless it is open.
void cursor_free_for_statement(a_sqlca_context& context, const a_statement_record& statement);

}  // namespace qv
