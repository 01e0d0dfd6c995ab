// One client's connection to a database file, with SQLite running the SQL.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sqlite_bridge.h"

namespace qv::test {

// A value read from the database holds all three forms; one sent to it only that of its kind.
struct Value {
    bridge_kind kind = bridge_null;
    int64_t integer = 0;
    double real = 0;
    std::string bytes;
};
using Row = std::vector<Value>;

// The last three are empty for a computed column.
struct Column {
    std::string name;
    std::string declared_type;
    std::string table;
    std::string origin;
};

struct Statement {
    std::string text;
    std::vector<Column> columns;
    size_t parameter_count = 0;
    std::shared_ptr<sqlite3_stmt> compiled;
};

struct Outcome {
    std::vector<Row> rows;
    uint32_t changed_rows = 0;
};

class Database {
public:
    // Creates the file when it is missing; null when that fails.
    static std::unique_ptr<Database> open(const std::string& path);
    ~Database();

    // Nothing on failure; error_text() then tells why. A statement that changes something begins a transaction.
    std::optional<Statement> prepare(const std::string& text);
    std::optional<Outcome> run(const Statement& statement, const Row& parameters);
    std::optional<Outcome> run(const std::string& text, const Row& parameters = {});
    bool end_transaction(bool commit);

    [[nodiscard]] const std::string& error_text() const { return error_text_; }

    // From any thread: while set, statements fail as soon as they notice.
    void set_interrupted(bool interrupted);

private:
    explicit Database(sqlite3* handle);
    std::nullopt_t fail();

    sqlite3* handle_;
    int interrupted_ = 0;
    std::string error_text_;
};

}  // namespace qv::test
