#include "esql/records.h"

#include <cstring>

#include "esql/context.h"
#include "utils/etc/ctype_table.h"
#include "utils/os/ansi_text.h"

namespace qv {
namespace {

constexpr uint16_t highest_statement_number = 32767;

void advance_statement_number(a_sqlca_context& context) {
    context.next_statement_number = context.next_statement_number % highest_statement_number + 1;
}

// The connection that is replaced is released after the lock.
void exchange_connection(a_connection_record& record, Ref<c_client_connection> connection) {
    const Locked guard{context_lock};
    std::swap(record.connection, connection);
}

template <class Record>
Ref<Record> named_record_new(const char* name) {
    Ref record = try_make_ref<Record>();
    return record && record->set_name(name) ? record : nullptr;
}

}  // namespace

bool NamedRecord::set_name(const char* name) {
    if (name == nullptr) return true;
    const size_t size = std::strlen(name) + 1;
    name_ = try_alloc_array<char>(size);
    if (name_) std::memcpy(name_.get(), name, size);
    return name_ != nullptr;
}

bool NamedRecord::has_key(Key name) const {
    return name != nullptr && name_ ? equal_ignoring_case(name, name_.get()) : name == name_.get();
}

// Folds the trail bytes of double-byte characters too, which at worst makes two different names collide.
size_t NamedRecord::hash(Key name) {
    constexpr size_t multiplier = 131;
    size_t hash = 0;
    for (const char byte : std::string_view{name != nullptr ? name : ""}) {
        const char lower = os_ctype_table.lower(byte);
        hash = hash * multiplier + static_cast<uint8_t>(lower != '\0' ? lower : byte);
    }
    return hash;
}

void a_cursor_record::reset_open_state() {
    open_flags = 0;
    fetch_size.reset();
}

Ref<a_statement_record> a_cursor_record::take_statement_to_drop() {
    Ref statement = std::move(statement_to_drop);
    return statement && statement->linked() ? statement : nullptr;
}

a_connection_record* connection_record_find(const a_sqlca_context& context, const char* name) {
    return context.connections.find(name);
}

a_connection_record* connection_record_register(a_sqlca_context& context, const char* name,
                                                Ref<c_client_connection> connection, bool login_flag,
                                                bool server_autostarted) {
    a_connection_record* record = connection_record_find(context, name);
    if (record != nullptr) {
        // The server's ids in these records would mean other statements on the new connection.
        connection_record_close(context, *record);
        record->cursors.clear();
        record->statements.clear();
        record->nchar_width = 1;
    } else {
        Ref created = named_record_new<a_connection_record>(name);
        if (!created) return nullptr;
        created->login_flag = login_flag;
        created->server_autostarted = server_autostarted;
        record = &context.connections.add(std::move(created));
    }
    exchange_connection(*record, std::move(connection));
    connection_record_select(context, record);
    return record;
}

void connection_record_select(a_sqlca_context& context, a_connection_record* record) {
    const Locked guard{context_lock};
    context.current_record = record;
}

void connection_record_close(a_sqlca_context& context, a_connection_record& record) {
    if (!record.connection) return;
    a_request_status unreported{*context.client};
    i_cs_CloseConnection(*record.connection, unreported);
    exchange_connection(record, nullptr);
}

void connection_record_remove(a_sqlca_context& context, a_connection_record& record) {
    if (context.current_record == &record) connection_record_select(context, nullptr);
    connection_record_close(context, record);
    request_status_clear_message_table(context.status);
    record.cursors.clear();
    record.statements.clear();
    context.connections.remove(record);
}

void connection_record_remove_by_name(a_sqlca_context& context, const char* name) {
    if (a_connection_record* record = connection_record_find(context, name)) connection_record_remove(context, *record);
}

a_statement_record* statement_find(const a_sqlca_context& context, const uint16_t* number) {
    if (number == nullptr || context.current_record == nullptr) return nullptr;
    return context.current_record->statements.find(*number);
}

std::optional<uint16_t> statement_next_number(a_sqlca_context& context) {
    for (int tried = 0; tried < highest_statement_number; ++tried) {
        if (statement_find(context, &context.next_statement_number) == nullptr) return context.next_statement_number;
        advance_statement_number(context);
    }
    return std::nullopt;
}

Ref<a_statement_record> statement_new(uint16_t number) {
    return try_make_ref<a_statement_record>(number);
}

void statement_link(a_sqlca_context& context, Ref<a_statement_record> statement) {
    if (statement->number == context.next_statement_number) advance_statement_number(context);
    context.current_record->statements.add(std::move(statement));
}

void statement_free(a_sqlca_context& context, a_statement_record& statement) {
    if (context.current_record != nullptr) context.current_record->statements.remove(statement);
}

a_cursor_record* cursor_find(const a_sqlca_context& context, const char* name) {
    if (name == nullptr || context.current_record == nullptr) return nullptr;
    return context.current_record->cursors.find(name);
}

Ref<a_cursor_record> cursor_new(const char* name) {
    return named_record_new<a_cursor_record>(name);
}

void cursor_link(a_sqlca_context& context, Ref<a_cursor_record> cursor) {
    context.current_record->cursors.add(std::move(cursor));
}

void cursor_free(a_sqlca_context& context, a_cursor_record& cursor) {
    if (context.current_record != nullptr) context.current_record->cursors.remove(cursor);
}

void cursor_free_for_statement(a_sqlca_context& context, const a_statement_record& statement) {
    if (context.current_record == nullptr) return;
    for (a_cursor_record& cursor : context.current_record->cursors) {
        if (cursor.state.statement_id != statement.handle.statement_id) continue;
        if (!cursor.is_open()) cursor_free(context, cursor);
        return;
    }
}

}  // namespace qv
