// The embedded SQL calls without the arguments that most tests leave alone. They return the SQLCODE.
#pragma once

#include <cstdint>
#include <string>

#include "support/client.h"
#include "support/host_variables.h"

namespace qv::test {

// Returns the statement's number.
inline uint16_t prepare(Client& client, const std::string& text, uint32_t flags = 0, SQLDA* description = nullptr) {
    uint16_t number = 0;
    dbpp_prepare_describe(client, nullptr, nullptr, &number, text.c_str(), nullptr, description, flags, 0);
    EXPECT_EQ(client.code(), 0) << text << ": " << client.message();
    return number;
}

inline int32_t execute(Client& client, uint16_t statement, SQLDA* input, SQLDA* output = nullptr, uint16_t rows = 1) {
    dbpp_execute_array(client, nullptr, nullptr, &statement, input, output, rows);
    return client.code();
}

inline int32_t execute_once(Client& client, const std::string& text, SQLDA* input, SQLDA* output = nullptr) {
    dbpp_prepare_exec_drop(client, text.c_str(), input, output);
    return client.code();
}

inline int32_t open(Client& client, const char* cursor, uint16_t statement, uint32_t flags = 0) {
    dbpp_open(client, cursor, nullptr, nullptr, &statement, nullptr, 0, 0, flags);
    return client.code();
}

inline int32_t reopen(Client& client, const char* cursor, SQLDA* input = nullptr) {
    dbpp_open(client, cursor, nullptr, nullptr, nullptr, input, 0, 0, 0);
    return client.code();
}

inline int32_t fetch(Client& client, const char* cursor, SQLDA* output, int32_t offset = 1, uint16_t rows = 1) {
    dbpp_fetch_array(client, cursor, QV_FETCH_RELATIVE, offset, output, 0, 0, rows);
    return client.code();
}

inline int32_t get_data(Client& client, const char* cursor, uint16_t column, SQLDA* output, uint32_t offset = 0) {
    dbpp_get_data(client, cursor, column, offset, output, 0);
    return client.code();
}

inline int32_t close(Client& client, const char* cursor) {
    dbpp_close(client, cursor);
    return client.code();
}

// So many variables of one type.
struct Variables : HostVariables {
    explicit Variables(int16_t type, int32_t length = 0, int count = 1) {
        while (count-- > 0) add(type, length);
    }
};

// What integer variables hold before a fetch, as value and indicator, so that one that the fetch left alone shows.
inline constexpr int16_t untouched = 7777;

inline void mark_untouched(HostVariables& variables) {
    for (size_t row = 0; row < variables.size(); ++row) {
        variables[row].set_number<int32_t>(untouched);
        variables[row].indicator = untouched;
    }
}

// Fails the test unless the first `stored` of these integer variables hold the numbers from `first` on, each with
// indicator 0, and the others are untouched. The row right behind them may hold the values of a row that a cancel or
// the end of the link cut short, but not its indicators.
inline void expect_numbers(HostVariables& variables, int32_t stored, int32_t first) {
    for (int32_t row = 0; row < static_cast<int32_t>(variables.size()); ++row) {
        const bool is_stored = row < stored;
        if (row != stored) {
            ASSERT_EQ(variables[row].number<int32_t>(), is_stored ? first + row : untouched) << "in array row " << row;
        }
        ASSERT_EQ(variables[row].indicator, is_stored ? 0 : untouched) << "in array row " << row;
    }
}

// The next row of a cursor whose one column is an integer; for anything but success, the SQLCODE times 1000.
inline int32_t next_number(Client& client, const char* cursor, int32_t offset = 1) {
    Variables row{QV_TYPE_INT32};
    return fetch(client, cursor, row, offset) == 0 ? row[0].number<int32_t>() : client.code() * 1000;
}

}  // namespace qv::test
