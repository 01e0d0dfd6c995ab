// An application of the DLL, for the end-to-end tests.
#pragma once

#include <algorithm>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "qvlib.h"
#include "support/leaks.h"

namespace qv::test {

// An initialised SQLCA, which converts to the pointer that the exports take: `dbpp_commit(client, 0)`. The first client
// of a test also checks that the DLL holds no more blocks and handles after it than before.
class Client {
public:
    Client() {
        if (clients_++ == 0) leaks_.emplace(dll_checked_state());
        EXPECT_EQ(db_init(&sqlca), 1);
        EXPECT_EQ(code(), 0);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ~Client() {
        db_fini(&sqlca);
        --clients_;
    }

    operator SQLCA*() { return &sqlca; }

    // These return the SQLCODE.
    int32_t connect(const std::string& connection_string) {
        db_string_connect(&sqlca, connection_string.c_str());
        return code();
    }
    int32_t execute(const std::string& statement) {
        dbpp_execute_imm(&sqlca, statement.c_str(), 0);
        return code();
    }

    [[nodiscard]] int32_t code() const { return sqlca.sqlcode; }
    [[nodiscard]] int32_t row_count() const { return sqlca.sqlerrd[QV_DETAIL_ROW_COUNT]; }

    // SQLCODE and SQLSTATE: "-101 08003".
    [[nodiscard]] std::string outcome() const { return std::to_string(code()) + " " + std::string(sqlca.sqlstate, 5); }

    // The message's arguments, with | for the zero bytes between them.
    [[nodiscard]] std::string arguments() const {
        std::string text(sqlca.sqlerrmc, sqlca.sqlerrml);
        if (text.ends_with('\0')) text.pop_back();
        std::ranges::replace(text, '\0', '|');
        return text;
    }

    std::string message() {
        char text[1024];
        return sqlerror_message(&sqlca, text, sizeof text) != nullptr ? text : "";
    }

    SQLCA sqlca{};

private:
    static inline std::atomic<int> clients_ = 0;
    std::optional<LeakCheck> leaks_;
};

}  // namespace qv::test
