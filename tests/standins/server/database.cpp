/*
 * Wraps one SQLite connection, reached through the table of functions that sqlite_bridge in
 * sqlite3.dll returns. prepare compiles a text and describes its columns; run binds the
 * parameters, steps through the rows and copies them out, opening a transaction first when the
 * statement writes. When either fails, fail keeps SQLite's message for error_text.
 */
#include "database.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

namespace qv::test {
namespace {

// Ends the process when the library or the entry is missing, so callers need no check.
template <class Function>
Function* entry_of(const char* library, const char* name) {
    const FARPROC entry = GetProcAddress(LoadLibraryA(library), name);
    if (entry == nullptr) {
        std::fprintf(stderr, "%s of %s is missing\n", name, library);
        std::exit(EXIT_FAILURE);
    }
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(entry));
}

const bridge_entries& sqlite() {
    static const bridge_entries& entries = *entry_of<const bridge_entries*()>("sqlite3.dll", "sqlite_bridge")();
    return entries;
}

// SQLite runs on the host's side and wants the host's name of the file.
std::string host_path(const std::string& path) {
    static auto* const translate = entry_of<char*(const wchar_t*)>("kernel32.dll", "wine_get_unix_file_name");
    char* translated = translate(std::filesystem::absolute(path).c_str());
    if (translated == nullptr) return {};
    std::string result = translated;
    // Wine allocates the name on the process heap and leaves it to the caller, so it is freed once
    // copied.
    HeapFree(GetProcessHeap(), 0, translated);
    return result;
}

std::string text_or_empty(const char* text) {
    return text != nullptr ? text : "";
}

Row read_row(const Statement& statement) {
    Row row;
    for (int column = 0; column < static_cast<int>(statement.columns.size()); ++column) {
        bridge_value value{};
        sqlite().read(statement.compiled.get(), column, &value);
        // The bytes are copied, since SQLite's own may go with the next step.
        row.push_back({value.kind, value.integer, value.real, {value.bytes, value.bytes + value.size}});
    }
    return row;
}

}  // namespace

std::unique_ptr<Database> Database::open(const std::string& path) {
    const std::string file = host_path(path);
    sqlite3* handle = file.empty() ? nullptr : sqlite().open(file.c_str());
    return std::unique_ptr<Database>{handle != nullptr ? new Database{handle} : nullptr};
}

Database::Database(sqlite3* handle) : handle_{handle} {
    // SQLite's side gets the address of the flag, so this object has to stay in place while the
    // handle is open.
    sqlite().watch(handle_, &interrupted_);
}

Database::~Database() {
    sqlite().close(handle_);
}

void Database::set_interrupted(bool interrupted) {
    // Atomic, since the thread that runs a statement may look at the flag at the same time.
    std::atomic_ref{interrupted_} = interrupted;
}

std::nullopt_t Database::fail() {
    // Read at once, before another call on the handle replaces the message.
    error_text_ = sqlite().error_text(handle_);
    return std::nullopt;
}

std::optional<Statement> Database::prepare(const std::string& text) {
    sqlite3_stmt* compiled = sqlite().prepare(handle_, text.c_str(), static_cast<int>(text.size()));
    if (compiled == nullptr) return fail();
    // Copies of a Statement share the compiled one, which is finalized with the last of them.
    Statement statement{.text = text,
                        .parameter_count = static_cast<size_t>(sqlite().parameter_count(compiled)),
                        .compiled = {compiled, sqlite().finalize}};
    for (int index = 0; index < sqlite().column_count(compiled); ++index) {
        bridge_column column{};
        sqlite().describe(compiled, index, &column);
        statement.columns.push_back({text_or_empty(column.name), text_or_empty(column.declared_type),
                                     text_or_empty(column.table), text_or_empty(column.origin)});
    }
    return statement;
}

std::optional<Outcome> Database::run(const Statement& statement, const Row& parameters) {
    sqlite3_stmt* compiled = statement.compiled.get();
    // SQLite counts a plain BEGIN as read-only, so the nested run does not try to begin another
    // transaction.
    if (!sqlite().read_only(compiled) && !sqlite().in_transaction(handle_) && !run("BEGIN")) return std::nullopt;

    for (size_t index = 0; index < statement.parameter_count; ++index) {
        // A missing parameter becomes null; surplus ones are ignored.
        const Value& given = index < parameters.size() ? parameters[index] : Value{};
        const bridge_value value{given.kind, given.integer, given.real, given.bytes.data(),
                                 static_cast<int32_t>(given.bytes.size())};
        sqlite().bind(compiled, static_cast<int>(index), &value);
    }

    // The total runs since the connection was opened, so the difference is this statement's share,
    // 0 for a plain query.
    const int changes_before = sqlite().total_changes(handle_);
    std::optional<Outcome> outcome{std::in_place};
    bridge_step step;
    while ((step = sqlite().step(compiled)) == bridge_row) outcome->rows.push_back(read_row(statement));
    outcome->changed_rows = sqlite().total_changes(handle_) - changes_before;
    if (step == bridge_failed) outcome = fail();
    // After a failure too, so that the shared compiled statement can run again.
    sqlite().reset(compiled);
    return outcome;
}

std::optional<Outcome> Database::run(const std::string& text, const Row& parameters) {
    const std::optional<Statement> statement = prepare(text);
    return statement ? run(*statement, parameters) : std::nullopt;
}

bool Database::end_transaction(bool commit) {
    // Without an open transaction there is nothing to end, which counts as success.
    return !sqlite().in_transaction(handle_) || run(commit ? "COMMIT" : "ROLLBACK");
}

}  // namespace qv::test
