// Statements and cursors from their prepare to their drop.
#include <span>

#include <gmock/gmock.h>

#include "with_server.h"

namespace qv::test {
namespace {

using testing::ElementsAre;

// Prepare takes the describe flags inside its own flag word, so they have to be shifted into
// place.
constexpr uint32_t describe_output = QV_DESCRIBE_OUTPUT << QV_PREPARE_DESCRIBE_SHIFT;

// "name type length" of each variable that a describe has filled.
std::vector<std::string> described(const SQLDA* sqlda) {
    // After a describe, sqld counts the columns there are and sqln the variables there is room
    // for, so the smaller one bounds what may be read.
    std::vector<std::string> columns;
    for (const a_sqlvar& variable :
         std::span{&sqlda->sqlvar[0], static_cast<size_t>(std::min(sqlda->sqld, sqlda->sqln))}) {
        EXPECT_EQ(variable.sqlname.length, strlen(variable.sqlname.data) + 1);
        columns.push_back(std::string{variable.sqlname.data} + " " + std::to_string(variable.sqltype) + " " +
                          std::to_string(variable.sqllen));
    }
    return columns;
}

TEST_P(WithServer, StatementNumbersAreHandedOutReusedAndWithdrawn) {
    Variables result{QV_TYPE_TEXT, 10};
    EXPECT_EQ(prepare(client, "SELECT 'one'"), 1);
    // Reusing number 1 replaces the statement behind it, so executing 1 below gives "two".
    uint16_t number = 1;
    dbpp_prepare_describe(client, nullptr, nullptr, &number, "SELECT 'two'", nullptr, nullptr, QV_PREPARE_REUSE_NUMBER,
                          0);
    EXPECT_EQ(execute(client, 1, nullptr, result), 0);
    EXPECT_EQ(result[0].bytes(), "two");

    // A failed prepare must leave the caller's number alone and use none up: the next prepare gets
    // 2.
    number = 55;
    dbpp_prepare_describe(client, nullptr, nullptr, &number, "nonsense", nullptr, nullptr, 0, 0);
    EXPECT_EQ(client.outcome(), "-131 42W04");
    EXPECT_EQ(number, 55);

    EXPECT_EQ(prepare(client, "SELECT 'once'", QV_PREPARE_DROP_AFTER_USE), 2);
    EXPECT_EQ(execute(client, 2, nullptr, result), 0);
    EXPECT_EQ(execute(client, 2, nullptr, result), -130);

    number = 1;
    // The cursor is declared but not open when its statement is dropped. The declaration goes too,
    // so the reopen fails with -170.
    dbpp_declare(client, "c", nullptr, nullptr, &number, 0);
    dbpp_dropstmt(client, nullptr, nullptr, &number);
    EXPECT_EQ(client.code(), 0);
    EXPECT_EQ(execute(client, 1, nullptr), -130);
    EXPECT_EQ(reopen(client, "c"), -170);
}

TEST_P(WithServer, ACursorStaysDeclaredAndTakesAOneOffStatementWithIt) {
    const uint16_t lasting = prepare(client, "SELECT 7");
    ASSERT_EQ(open(client, "c", lasting), 0);
    EXPECT_EQ(open(client, "C", lasting), -172);
    EXPECT_EQ(reopen(client, "c"), -172);
    EXPECT_EQ(close(client, "C"), 0);
    // Closing ends the opening but not the declaration: a second close fails, yet a reopen works
    // without a new declare.
    EXPECT_EQ(close(client, "c"), -180);
    EXPECT_EQ(reopen(client, "c"), 0);
    EXPECT_EQ(next_number(client, "c"), 7);
    EXPECT_EQ(close(client, "c"), 0);

    const uint16_t one_off = prepare(client, "SELECT 8", QV_PREPARE_DROP_AFTER_USE);
    ASSERT_EQ(open(client, "c", one_off), 0);
    // Two cursors share the one-off statement. The first close drops it, hence the -130, but the
    // other cursor must still close without an error.
    ASSERT_EQ(open(client, "d", one_off), 0);
    EXPECT_EQ(next_number(client, "c"), 8);
    EXPECT_EQ(close(client, "c"), 0);
    EXPECT_EQ(execute(client, one_off, nullptr), -130);
    EXPECT_EQ(close(client, "d"), 0);

    // The smallest 64-bit integer has no positive counterpart, so abs fails while the cursor
    // opens. It is written as a subtraction because 9223372036854775808 by itself is out of range.
    // The one-off statement must go even though the open failed.
    const uint16_t failing = prepare(client, "SELECT abs(-9223372036854775807 - 1)", QV_PREPARE_DROP_AFTER_USE);
    EXPECT_EQ(open(client, "c", failing), -300);
    EXPECT_EQ(execute(client, failing, nullptr), -130);
}

TEST_P(WithServer, ADescriptionFillsWhatFitsAndSaysHowMuchThereIs) {
    const std::string long_name(40, 'n');
    run("CREATE TABLE t (id INT, " + long_name + " CHAR(5), body TEXT)");
    const uint16_t statement = prepare(client, "SELECT * FROM t WHERE id > ?");
    Variables two{QV_TYPE_NONE, 0, 2};
    SQLDA* sqlda = two;
    dbpp_describe(client, nullptr, nullptr, &statement, sqlda, QV_DESCRIBE_OUTPUT | QV_DESCRIBE_REPORT_COMPLETE);
    EXPECT_EQ(client.row_count(), 1);
    EXPECT_EQ(sqlda->sqld, 3);
    EXPECT_THAT(described(sqlda), ElementsAre("id 497 4", long_name.substr(0, 29) + " 453 5"));

    // The sqld that this has left above sqln must not lead the names astray.
    Variables names{QV_TYPE_TEXT, 30, 2};
    sqlda = names;
    sqlda->sqld = 3;
    dbpp_describe_names(client, nullptr, nullptr, &statement, nullptr, sqlda, QV_DESCRIBE_OUTPUT, 0);
    EXPECT_EQ(client.code(), 0);
    // A text variable of 30 keeps 29 bytes and the terminator; the indicator gives the uncut
    // length of 40.
    EXPECT_EQ(names[1].bytes(), long_name.substr(0, 29));
    EXPECT_EQ(names[1].indicator, 40);

    // An input value is no output column: two rows need six variables, not eight.
    Variables four{QV_TYPE_NONE, 0, 4};
    // Three output columns and one parameter fill the four variables, the parameter last.
    dbpp_describe(client, nullptr, nullptr, &statement, four, QV_DESCRIBE_OUTPUT | QV_DESCRIBE_INPUT);
    EXPECT_EQ(four[3].indicator, 0x1000);
    Variables ids{QV_TYPE_INT32, 0, 2};
    EXPECT_EQ(execute(client, statement, ids, Variables{QV_TYPE_TEXT, 9, 5}, 2), -182);
    EXPECT_EQ(execute(client, statement, ids, Variables{QV_TYPE_TEXT, 9, 6}, 2), 100);

    ASSERT_EQ(open(client, "c", statement), 0);
    sqlda = four;
    dbpp_describe_cursor(client, "c", sqlda, QV_DESCRIBE_OUTPUT);
    EXPECT_EQ(described(sqlda).back(), "body 457 32767");
}

TEST_P(WithServer, NamesGoIntoAnyTextVariableThatHasRoomForItsOwnForm) {
    // The name to store is abc. Counted forms spend two bytes on the count, so a length of 4
    // leaves room for ab, and the indicator gives the full length 3. A length of 1 cannot even
    // hold the count and is refused with -157. Stored bytes with zeros in them need an explicit
    // size, or the string would end at the first zero.
    const struct {
        int16_t type;
        int16_t length;
        int32_t code;
        std::string stored;
        int16_t indicator;
    } cases[] = {
        {QV_TYPE_TEXT, 6, 0, {"abc\0\0\0", 6}, 0}, {QV_TYPE_NTEXT, 1, 0, {"\0", 1}, 3},
        {QV_TYPE_PADDED_TEXT, 5, 0, "abc  ", 0},   {QV_TYPE_COUNTED_BINARY, 4, 0, {"\2\0ab", 4}, 3},
        {QV_TYPE_COUNTED_TEXT, 1, -157, "?", 0},   {QV_TYPE_TEXT, -1, -157, "", 0},
        {QV_TYPE_DATE_TEXT, 4, -157, "????", 0},   {QV_TYPE_INT32, 4, -157, "????", 0},
    };
    ASSERT_EQ(open(client, "c", prepare(client, "SELECT 1 AS abc")), 0);
    for (const auto& one : cases) {
        SCOPED_TRACE(one.type);
        Variables name{one.type, one.length};
        dbpp_describe_names(client, nullptr, nullptr, nullptr, "c", name, QV_DESCRIBE_OUTPUT, 0);
        EXPECT_EQ(client.code(), one.code);
        EXPECT_EQ(name[0].raw(), one.stored);
        EXPECT_EQ(name[0].indicator, one.indicator);
    }
    Variables label{QV_TYPE_TEXT, 9};
    dbpp_describe_usertypes_names(client, nullptr, nullptr, nullptr, "c", label, QV_DESCRIBE_OUTPUT, 0, QV_NAME_LABEL);
    // A column can have a name without a label, and the missing label is reported as null.
    EXPECT_EQ(label[0].indicator, -1);
}

TEST_P(WithServer, PrepareAndExecuteInOneCallNeedsNoDescription) {
    run("CREATE TABLE t (id INT)");
    Variables id{QV_TYPE_INT32};
    id[0].set_number(5);
    Variables unused{QV_TYPE_NONE};
    SQLDA* description = unused;
    uint16_t number = 0;
    dbpp_prepare_describe_exec(client, nullptr, nullptr, &number, "INSERT INTO t VALUES (?)", id, description, 0, 0);
    EXPECT_EQ(client.code(), 0);
    EXPECT_EQ(client.row_count(), 1);
    EXPECT_EQ(description->sqld, 0);

    // The first call has inserted a 5 and filled in the number, so executing that number adds a
    // second 5, which makes the sum 10 below.
    dbpp_execute_into(client, nullptr, nullptr, &number, id, nullptr);
    dbpp_prepare_describe_exec(client, nullptr, nullptr, &number, "SELECT id FROM t", nullptr, description,
                               describe_output | QV_PREPARE_DROP_AFTER_USE, 0);
    EXPECT_THAT(described(description), ElementsAre("id 497 4"));
    EXPECT_EQ(number, 1);
    EXPECT_EQ(text_of("SELECT sum(id) FROM t"), "10");
}

TEST_P(WithServer, PositionedChangesHitTheRowThatWasFetchedLast) {
    run("CREATE TABLE t (id INT)");
    ASSERT_EQ(open(client, "c", prepare(client, "SELECT id FROM t")), 0);
    Variables ids{QV_TYPE_INT32, 0, 8};
    for (int32_t index = 0; index < 8; ++index) ids[index].set_number(index + 1);
    dbpp_put_array(client, "c", ids, nullptr, 8);
    EXPECT_EQ(client.row_count(), 8);
    // Closing and reopening puts the cursor before the first row again, so that the next fetch
    // gives 1.
    close(client, "c");
    reopen(client, "c");

    EXPECT_EQ(next_number(client, "c"), 1);
    EXPECT_EQ(next_number(client, "c", 2), 3);
    Variables changed{QV_TYPE_INT32};
    changed[0].set_number(33);
    dbpp_update(client, "c", changed);
    EXPECT_EQ(client.row_count(), 1);
    for (const int32_t expected : {4, 5, 6}) EXPECT_EQ(next_number(client, "c"), expected);
    // The delete hits 6, the row fetched last, and the put adds another 33, which gives the list
    // below.
    dbpp_delete(client, "c", nullptr, nullptr);
    dbpp_put_into(client, "c", changed, nullptr);
    EXPECT_EQ(text_of("SELECT group_concat(id) FROM t"), "1,2,33,4,5,7,8,33");
}

TEST_P(WithServer, ATransactionMayEndWithItsConnection) {
    run("CREATE TABLE t (id INT)");
    dbpp_commit(client, QV_COMMIT_RELEASE);
    EXPECT_EQ(client.code(), 0);
    EXPECT_EQ(client.execute("SELECT 1"), -101);

    connect("CON=other");
    run("INSERT INTO t VALUES (1)");
    // A second, unnamed connection is needed to look at the table once the named one is gone. It
    // becomes the current one, so the test has to switch back, and the name is found whatever its
    // case.
    connect();
    dbpp_setconnect(client, "OTHER");
    EXPECT_EQ(text_of("SELECT count(*) FROM t"), "1");
    // This rollback also releases the connection, so its name is unknown afterwards. The insert is
    // undone, as the unnamed connection counts 0 rows.
    dbpp_rollback(client, 1);
    dbpp_setconnect(client, "other");
    EXPECT_EQ(client.outcome(), "-108 08W02");
    dbpp_setconnect(client, nullptr);
    EXPECT_EQ(text_of("SELECT count(*) FROM t"), "0");
}

TEST_P(WithServer, ALostServerTakesItsStatementsAndCachedRowsWithIt) {
    const uint16_t statement =
        prepare(client, with_numbers(100, "SELECT printf('%30d', i) FROM n"), QV_PREPARE_DROP_AFTER_USE);
    Variables row{QV_TYPE_TEXT, 40};
    ASSERT_EQ(open(client, "c", statement), 0);
    ASSERT_EQ(fetch(client, "c", row), 0);
    db_ping_server(client, 0, nullptr, nullptr);
    server.kill();
    // Opening has to reach the server, so this call notices the loss. The fetch after it must then
    // fail with -101, even if rows fetched ahead are still in the client.
    EXPECT_THAT(open(client, "d", statement), testing::AnyOf(-85, -308));
    EXPECT_EQ(fetch(client, "c", row), -101);
}

}  // namespace
}  // namespace qv::test
