// The statements, cursors and options of one logged-in client.
#pragma once

#include <map>

#include "cursor.h"
#include "request.h"

namespace qv::test {

class SqlSession {
public:
    SqlSession(std::shared_ptr<Database> database, const Terms& terms)
        : database_{std::move(database)}, terms_{terms} {}

    // The reply to a request message; empty when it held only items that are never answered.
    Items answer(Request request);

private:
    // Each takes the rest of its part from the request and appends its answer.
    void serve_part(const Item& first, Request& request);
    void serve_deferred(const Item& item, Request& request);
    void prepare(const Item& first, Request& request);
    void describe(const Item& first);
    void execute(const Item& first, Request& request);
    void open(const Item& first, Request& request);
    void bind(const Item& first, Request& request);
    void serve_cursor(const Item& first, Request& request);
    void get_data(Cursor& cursor, const Item& first, Request& request);
    void change_rows(Cursor& cursor, const Item& first, Request& request);
    void serve_option(const Item& first, Request& request);

    const Statement* find_statement(uint32_t id) const;
    Status database_error(int32_t sqlcode, const char* sqlstate) const;

    // Appends an error's tail, which ends the reply.
    void fail(const Status& error);

    std::shared_ptr<Database> database_;
    Terms terms_;
    std::map<uint32_t, Statement> statements_;
    std::map<uint32_t, Cursor> cursors_;
    std::map<std::string, std::string> options_;
    uint32_t last_statement_id_ = 0;
    uint32_t last_cursor_id_ = 0;

    Items reply_;
    bool failed_ = false;
};

}  // namespace qv::test
