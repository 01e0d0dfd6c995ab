/*
 * Runs a query once, keeps its rows in memory and serves every later fetch from that copy. Where
 * it can, open adds a rowid to each row, and update and remove use it to find the row in its
 * table. fetch sets the position; prefetch sends rows ahead without moving it, and the movement
 * that the client reports makes up the difference.
 */
#include "cursor.h"

#include <algorithm>

namespace qv::test {
namespace {

const Status moves_forward_only{-668, "HY000", "The cursor moves forward only"};

// The same query with the rowid as one more column; the query itself when it does not read plain columns of a table.
Statement with_rowid(Database& database, const Statement& query) {
    std::string lower = query.text;
    for (char& letter : lower) letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    const size_t from = lower.find(" from ");
    const bool plain = std::ranges::none_of(query.columns, &std::string::empty, &Column::table);
    if (from == std::string::npos || !plain || lower.find("distinct") != std::string::npos) return query;
    // Positions in the lower-case copy fit the original, as lowering keeps the length. "SELECT a
    // FROM t" becomes "SELECT a, _rowid_ FROM t"; where SQLite refuses that, the query runs
    // unchanged.
    return database.prepare(std::string{query.text}.insert(from, ", _rowid_")).value_or(query);
}

std::string placeholders(size_t count) {
    std::string list = "(?";
    while (count-- > 1) list += ", ?";
    return list + ")";
}

}  // namespace

std::optional<Cursor> Cursor::open(Database& database, const Statement& query, const Row& parameters) {
    std::optional<Outcome> outcome = database.run(with_rowid(database, query), parameters);
    if (!outcome) return std::nullopt;
    Cursor cursor;
    // Without the added rowid, so it is not counted as a column and stays behind the last one.
    cursor.columns_ = query.columns;
    cursor.rows_ = std::move(outcome->rows);
    return cursor;
}

void Cursor::send_row(Items& reply, const Terms& terms, int64_t number) const {
    for (const auto& [column, descriptor] : bindings_) {
        if (column < columns_.size()) encode_value(reply, terms, descriptor, rows_[number - 1][column]);
    }
    reply.end_row();
}

void Cursor::fetch(Items& reply, const Terms& terms, bool absolute, int32_t offset, uint16_t count) {
    if (forward_only && (absolute || offset < 0 || offset > 1)) {
        reply.end().status(moves_forward_only);
        return;
    }
    // Read before movement_ is cleared, since position() adds it. A negative absolute offset
    // counts from the end: with 5 rows, -1 gives 6 - 1 = 5, the last one.
    const int64_t origin = !absolute ? position() : offset < 0 ? after_last() : 0;
    const int64_t target = origin + offset;
    movement_ = 0;
    last_sent_ = fetched_ = std::clamp<int64_t>(target, 0, after_last());

    if (current_row() == nullptr) {
        if (count != 0) reply.end_row(row_not_found);
        // How far the target overshot: with 5 rows, target 9 stops at 6 and reports 3.
        reply.end().status(row_not_found, {{slot::distance, static_cast<uint32_t>(target - fetched_)}});
        return;
    }
    for (int64_t number = target; number < target + count; ++number) {
        last_sent_ = fetched_ = number;
        // With 5 rows, target 4 and count 3, rows 4 and 5 go out, then the end, and the cursor
        // stands at 6.
        if (number == after_last()) {
            reply.end_row(row_not_found);
            break;
        }
        send_row(reply, terms, number);
    }
    reply.end().success();
}

void Cursor::prefetch(Items& reply, const Terms& terms, uint16_t count, bool end_as_row) {
    // With 5 rows, 3 of them sent, a count of 2 sends rows 4 and 5 and succeeds; the end is told
    // only when some of the count is left over.
    for (; count != 0 && last_sent_ + 1 < after_last(); --count) send_row(reply, terms, ++last_sent_);
    if (count == 0) {
        reply.end().success();
    } else if (end_as_row) {
        reply.end_row(row_not_found).end().success();
    } else {
        reply.end().status(row_not_found);
    }
}

const Row* Cursor::current_row() const {
    return position() > 0 && position() < after_last() ? &rows_[position() - 1] : nullptr;
}

std::string Cursor::column_list() const {
    std::string list;
    for (const Column& column : columns_) list += (list.empty() ? "(" : ", ") + column.origin;
    return list + ")";
}

std::string Cursor::at_current_row() const {
    // The cursor must be on a row that has its rowid at the back.
    return " WHERE _rowid_ = " + current_row()->back().bytes;
}

bool Cursor::insert(Database& database, const Row& values) const {
    const std::string into = "INSERT INTO " + columns_.at(0).table + column_list();
    return database.run(into + " VALUES " + placeholders(columns_.size()), values).has_value();
}

bool Cursor::update(Database& database, Row values) {
    const std::string& table = columns_.at(0).table;
    const std::string assignment = " SET " + column_list() + " = " + placeholders(columns_.size());
    std::string returned = column_list();
    // "(a, b)" becomes " RETURNING a, b, _rowid_", the layout of a stored row, so the result can
    // replace the old one.
    returned = " RETURNING " + returned.substr(1, returned.size() - 2) + ", _rowid_";
    std::optional<Outcome> outcome = database.run("UPDATE " + table + assignment + at_current_row() + returned, values);
    if (outcome && !outcome->rows.empty()) rows_[position() - 1] = std::move(outcome->rows.front());
    return outcome.has_value();
}

bool Cursor::remove(Database& database) const {
    return database.run("DELETE FROM " + columns_.at(0).table + at_current_row()).has_value();
}

}  // namespace qv::test
