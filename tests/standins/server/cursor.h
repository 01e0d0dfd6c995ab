// A cursor over the rows that its query gave when it was opened. Rows are numbered from 1; 0 is before the first row
// and one more than the last is after it.
#pragma once

#include <map>

#include "values.h"

namespace qv::test {

class Cursor {
public:
    // Nothing when the query fails.
    static std::optional<Cursor> open(Database& database, const Statement& query, const Row& parameters);

    [[nodiscard]] const std::vector<Column>& columns() const { return columns_; }
    [[nodiscard]] uint32_t row_count() const { return static_cast<uint32_t>(rows_.size()); }

    void bind(uint16_t column, const Descriptor& descriptor) { bindings_[column] = descriptor; }

    // How far the client has moved through prefetched rows since its last fetch.
    void report_movement(uint16_t rows) { movement_ = rows; }

    // These append the rows and the tail. The end of the result is told by a row's status or, when prefetching without
    // `end_as_row`, by the tail.
    void fetch(Items& reply, const Terms& terms, bool absolute, int32_t offset, uint16_t count);
    void prefetch(Items& reply, const Terms& terms, uint16_t count, bool end_as_row);

    // Null when the cursor is on no row.
    [[nodiscard]] const Row* current_row() const;

    // For queries of the form "SELECT columns FROM table ...". False when the database refuses.
    bool insert(Database& database, const Row& values) const;
    bool update(Database& database, Row values);
    bool remove(Database& database) const;

    std::string name;
    // Only relative fetches of the current or the next row; the server cannot take such a cursor back.
    bool forward_only = false;

private:
    [[nodiscard]] int64_t after_last() const { return static_cast<int64_t>(rows_.size()) + 1; }
    [[nodiscard]] int64_t position() const { return std::min(fetched_ + movement_, after_last()); }
    [[nodiscard]] std::string column_list() const;
    [[nodiscard]] std::string at_current_row() const;
    void send_row(Items& reply, const Terms& terms, int64_t number) const;

    std::vector<Column> columns_;
    std::vector<Row> rows_;  // each with its rowid behind the columns, when the query has one
    std::map<uint16_t, Descriptor> bindings_;
    int64_t fetched_ = 0;  // where the last fetch left the cursor
    int64_t movement_ = 0;
    int64_t last_sent_ = 0;
};

}  // namespace qv::test
