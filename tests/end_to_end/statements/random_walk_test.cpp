// Whatever the application does with its cursors, it must get the rows that a plain array would give it.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <random>

#include "with_server.h"

namespace qv::test {
namespace {

// Rows are counted from 1, so 0 and row_count + 1 are free to stand for the places before the
// first row and after the last.
constexpr int row_count = 90;
constexpr int column_count = 3;
constexpr int steps_per_walk = 700;
constexpr const char* query = "SELECT id, name, body FROM walked ORDER BY id";

// The values lie on both sides of what fits a cache cell and an item, and a few rows are enough to exhaust the budget.
std::optional<std::string> value_of(int row, int column) {
    if (column == 0) return std::to_string(row);
    if (row % (5 + column) == 0) return std::nullopt;
    // Names get 0 to 30 letters, at most 33 bytes with the prefix, which VARCHAR(40) holds. A body
    // that is not null gets 7000 letters if its row is divisible by 4, and fewer than 400
    // otherwise. The name in row 3 is "3-" and 21 letters from d on, 23 bytes in all.
    const int length = column == 1 ? row * 7 % 31 : row % 4 == 0 ? 7000 : row * 37 % 400;
    std::string text = std::to_string(row) + "-";
    for (int place = 0; place < length; ++place) text += static_cast<char>('a' + (row + place) % 26);
    return text;
}

// How one column is bound. A type of 0 marks a column that has no shape yet, and a length of 0
// tells expect_value to compare a number.
struct Shape {
    int16_t type;
    int32_t length;
    // The bytes of a value that fit.
    size_t room;
    bool has_data = true;
};

constexpr Shape number_shapes[] = {{QV_TYPE_INT32, 0, 9}, {QV_TYPE_INT64, 0, 9}, {QV_TYPE_TEXT, 12, 11}};
// The room is what the length leaves after one byte for the terminator or two for the count. Long
// text takes the full 8000, more than the longest body of 7003 bytes.
constexpr Shape text_shapes[] = {
    {QV_TYPE_TEXT, 10, 9},          {QV_TYPE_TEXT, 11, 10},           {QV_TYPE_TEXT, 500, 499},
    {QV_TYPE_COUNTED_TEXT, 22, 20}, {QV_TYPE_COUNTED_TEXT, 300, 298}, {QV_TYPE_LONG_TEXT, 8000, 8000},
};

// Returns whether the value was cut.
bool expect_value(HostVariable& variable, const Shape& shape, const std::optional<std::string>& value) {
    if (!value) {
        EXPECT_EQ(variable.indicator, -1);
        return false;
    }
    const bool is_number = shape.length == 0;
    EXPECT_EQ(is_number ? std::to_string(variable.number<int32_t>()) : variable.bytes(), value->substr(0, shape.room));
    const bool cut = value->size() > shape.room;
    // A cut value reports the length that the whole would have needed, overhead included: 23 bytes
    // in a text variable of 10 give 23 + 10 - 9 = 24.
    EXPECT_EQ(variable.indicator, cut ? static_cast<int>(value->size() + shape.length - shape.room) : 0);
    return cut;
}

// Drives one cursor and keeps a model of where it stands. An action makes the real call, works out
// the expected result from position_ and value_of, and compares the two. Walkers share the client
// and the random numbers, so one walker's calls come between the steps of the other.
class Walker {
public:
    Walker(Client& client, std::mt19937& random, const char* name) : client_{client}, random_{random}, name_{name} {
        rebind();
        open_anew();
    }

    // Mostly the same thing again, as applications do: only that keeps the prefetching going.
    void step() {
        if (one_in(12)) habit_ = up_to(3);
        // Two steps in three repeat the habit, one of the forward moves 0 to 3. The rest draw from
        // 0 to 13, where 12 and 13 both land in the default.
        const int choice = one_in(3) ? up_to(13) : habit_;
        SCOPED_TRACE(std::string{name_} + " at " + std::to_string(position_) + ", action " + std::to_string(choice));
        switch (choice) {
            case 0: return fetch_rows(QV_FETCH_RELATIVE, 1, 1);
            case 1: return fetch_rows(QV_FETCH_RELATIVE, 1, static_cast<uint16_t>(2 + up_to(4)));
            case 2: fetch_rows(QV_FETCH_RELATIVE, 1, 1); return read_piece();
            case 3: move(1, 1); return read_piece();
            case 4: return fetch_rows(QV_FETCH_RELATIVE, 2 + up_to(12), static_cast<uint16_t>(1 + up_to(1)));
            case 5: return fetch_rows(QV_FETCH_RELATIVE, -up_to(3), static_cast<uint16_t>(1 + up_to(1)));
            case 6: return fetch_rows(QV_FETCH_ABSOLUTE, up_to(row_count + 3), 1);
            case 7: return move(up_to(12) - 3, 1);
            case 8: return move(1, static_cast<uint16_t>(one_in(3) ? 3 : 1));
            case 9: return read_piece();
            case 10:
            case 11: return rebind();
            default: return interrupt();
        }
    }

private:
    int up_to(int most) { return static_cast<int>(random_() % (most + 1)); }
    bool one_in(int count) { return up_to(count - 1) == 0; }

    [[nodiscard]] static bool is_row(int position) { return position >= 1 && position <= row_count; }

    Shape any_shape(int column) {
        return column == 0 ? number_shapes[up_to(std::size(number_shapes) - 1)]
                           : text_shapes[up_to(std::size(text_shapes) - 1)];
    }

    void rebind() {
        for (int column = 0; column < column_count; ++column) {
            if (shapes_[column].type != 0 && one_in(2)) continue;
            shapes_[column] = any_shape(column);
            shapes_[column].has_data = !one_in(3);
        }
    }

    // The statement is dropped after use, so opening again takes a fresh prepare. The unique_ptr
    // frees the descriptor even when the ASSERT returns early.
    void open_anew() {
        const std::unique_ptr<SQLDA, void (*)(SQLDA*)> description{alloc_sqlda(column_count), free_sqlda};
        const uint32_t flags = QV_PREPARE_DROP_AFTER_USE | QV_DESCRIBE_OUTPUT << QV_PREPARE_DESCRIBE_SHIFT;
        ASSERT_EQ(open(client_, name_, prepare(client_, query, flags, one_in(2) ? description.get() : nullptr)), 0);
        position_ = 0;
    }

    // Moves the model's cursor, and returns the first row that the fetch wants and how many it gets.
    std::pair<int, int> advance(uint16_t kind, int32_t offset, int rows) {
        const int first = kind == QV_FETCH_ABSOLUTE ? offset : position_ + offset;
        const int found = is_row(first) ? std::min(rows, row_count - first + 1) : 0;
        // A fetch that gets all its rows stops on the last of them; any other ends outside the
        // table. At 89, asking for four rows at offset 1 gives first 90 and found 1, and the
        // position becomes 91. A target below 1 makes it 0.
        position_ = found == rows ? first + rows - 1 : first < 1 ? 0 : row_count + 1;
        return {first, found};
    }

    void fetch_rows(uint16_t kind, int32_t offset, uint16_t rows) {
        // The habits only go forward, so a walker past the end would stay there for long. One time
        // in three it jumps to a random row instead. The nested call can draw again, as position_
        // has not moved yet.
        if (position_ > row_count && one_in(3)) return fetch_rows(QV_FETCH_ABSOLUTE, 1 + up_to(row_count - 1), rows);
        HostVariables variables;
        for (int index = 0; index < rows * column_count; ++index)
            variables.add(shapes_[index % column_count].type, shapes_[index % column_count].length);
        SQLDA* sqlda = variables;
        a_sqlvar* sqlvar = sqlda->sqlvar;
        for (int index = 0; index < rows * column_count; ++index) {
            if (!shapes_[index % column_count].has_data) sqlvar[index].sqldata = nullptr;
        }

        const uint16_t options = !one_in(40) ? 0 : one_in(2) ? QV_FETCH_NO_PREFETCH : QV_FETCH_BYPASS_CACHE;
        dbpp_fetch_array(client_, name_, kind, offset, sqlda, 0, options, rows);
        SCOPED_TRACE("offset " + std::to_string(offset) + ", rows " + std::to_string(rows));
        const auto [first, found] = advance(kind, offset, rows);
        if (found == 0) return expect_code(100);

        ASSERT_EQ(client_.row_count(), found) << client_.outcome();
        bool cut = false;
        for (int index = 0; index < rows * column_count; ++index) {
            const int row = index / column_count;
            const int column = index % column_count;
            // Rows beyond the found ones are expected as nulls. Fetching four rows from row 89
            // finds two, so the variables 6 to 11 that have data must show the indicator -1.
            const auto value = row < found ? value_of(first + row, column) : std::nullopt;
            if (shapes_[column].has_data) cut |= expect_value(variables[index], shapes_[column], value);
        }
        // One cut value makes the whole fetch report 101, but a column without data must not cause
        // it.
        expect_code(cut ? 101 : 0);
    }

    void move(int32_t offset, uint16_t rows) {
        fetch(client_, name_, nullptr, offset, rows);
        expect_code(advance(QV_FETCH_RELATIVE, offset, rows).second > 0 ? 0 : 100);
    }

    // Reads one column of the row where the cursor stands. After a full array fetch that is its
    // last row; after one that ran past the end there is none, and -197 is due.
    void read_piece() {
        const int column = up_to(column_count - 1);
        if (piece_shapes_[column].type == 0 || one_in(10)) piece_shapes_[column] = any_shape(column);
        const Shape& shape = piece_shapes_[column];
        // Each text begins with a number and a dash, at least 2 bytes, so an offset of 2 never
        // passes its end. The name in row 13 then starts with "-nop".
        const uint32_t offset = column > 0 && one_in(60) ? 2 : 0;
        Variables piece{shape.type, shape.length};
        get_data(client_, name_, static_cast<uint16_t>(column + 1), piece, offset);
        if (!is_row(position_)) return expect_code(-197);

        std::optional<std::string> value = value_of(position_, column);
        if (value) value->erase(0, offset);
        expect_code(expect_value(piece[0], shape, value) ? 101 : 0);
    }

    // A server that takes the cursor to be elsewhere spoils another row.
    void rewrite_row() {
        if (!is_row(position_)) return;
        Variables values{QV_TYPE_LONG_TEXT, 8000, column_count};
        for (int column = 0; column < column_count; ++column) {
            // The row gets back the values it already has, so the table stays what value_of says
            // and later steps can go on comparing.
            const std::optional<std::string> value = value_of(position_, column);
            values[column].set_bytes(value.value_or("")).indicator = value ? 0 : -1;
        }
        dbpp_update(client_, name_, values);
    }

    // Disturbs the connection between fetches. Only a reopen resets position_, so the cursor is
    // expected to keep its place through a ping, commit, rollback, describe and update.
    void interrupt() {
        Variables description{QV_TYPE_NONE, 0, column_count};
        db_ping_server(client_, 0, nullptr, nullptr);
        switch (up_to(6)) {
            case 0: dbpp_commit(client_, 0); break;
            case 1: dbpp_rollback(client_, 0); break;
            case 2: dbpp_describe_cursor(client_, name_, description, QV_DESCRIBE_OUTPUT); break;
            case 3: rewrite_row(); break;
            case 4:
                EXPECT_EQ(close(client_, name_), 0);
                open_anew();
                break;
            default: break;
        }
        expect_code(0);
    }

    void expect_code(int32_t code) { EXPECT_EQ(client_.code(), code) << client_.message(); }

    Client& client_;
    std::mt19937& random_;
    const char* name_;
    int habit_ = 0;
    std::array<Shape, column_count> shapes_{};
    std::array<Shape, column_count> piece_shapes_{};
    int position_ = 0;
};

void fill_table(Client& client) {
    ASSERT_EQ(client.execute("CREATE TABLE walked (id INT UNIQUE, name VARCHAR(40), body TEXT)"), 0);
    Variables values{QV_TYPE_LONG_TEXT, 8000, row_count * column_count};
    for (int index = 0; index < row_count * column_count; ++index) {
        const std::optional<std::string> value = value_of(index / column_count + 1, index % column_count);
        values[index].set_bytes(value.value_or("")).indicator = value ? 0 : -1;
    }
    ASSERT_EQ(execute(client, prepare(client, "INSERT INTO walked VALUES (?, ?, ?)"), values, nullptr, row_count), 0);
    // The walkers roll back at random, and uncommitted rows would vanish with that.
    dbpp_commit(client, 0);
}

void walk(Client& client, uint32_t seed) {
    fill_table(client);
    // A fixed seed gives a test the same sequence of random numbers on every run, so a failure can
    // be repeated.
    std::mt19937 random{seed};
    std::array walkers{Walker{client, random, "first"}, Walker{client, random, "second"}};
    size_t turn = 0;
    for (const char* end_of_prefetch : {"tail", "row"}) {
        Variables option{QV_TYPE_TEXT, 10};
        option[0].set_bytes(end_of_prefetch);
        dbpp_setoption(client, 0, nullptr, "end_of_prefetch", option);
        for (int step = 0; step < steps_per_walk && !testing::Test::HasFailure(); ++step) {
            SCOPED_TRACE("step " + std::to_string(step) + " with the end in a " + end_of_prefetch);
            if (random() % 6 == 0) turn = 1 - turn;
            walkers[turn].step();
        }
    }
}

TEST_P(WithServer, ARandomWalkWithoutPrefetching) {
    connect("DisableMultiRowFetch=YES");
    walk(client, 1);
}

TEST_P(WithServer, ARandomWalkWithShortPrefetches) {
    connect("PrefetchRows=4;LazyClose=YES");
    walk(client, 2);
}

TEST_P(WithServer, ARandomWalkWithMoreRowsThanTheBudgetHolds) {
    // Rows 1 to 60 hold thirteen bodies of 7000 bytes and more, besides the short ones.
    connect("PrefetchRows=60");
    walk(client, 3);
}

TEST_P(WithServer, ARandomWalkWithAmpleMemory) {
    connect("PrefetchRows=12;PrefetchBuffer=4m");
    walk(client, 4);
}

}  // namespace
}  // namespace qv::test
