/*
 * Tests the table that holds records by key, and on top of it the records of connections,
 * statements and cursors that a context keeps. Statements and cursors belong to the current
 * connection record, so the tests register a connection before they add either. Most of these
 * connections are records alone, with no server behind them.
 */
#include "esql/records.h"

#include "esql_fixture.h"

namespace qv::test {
namespace {

// Counts the comparisons that lookups make.
struct CountingRecord final : TableRecord {
    using Key = uint32_t;

    explicit CountingRecord(Key key) : number{key} {}
    [[nodiscard]] Key key() const { return number; }
    // The counter is static, so this const method can raise it.
    [[nodiscard]] bool has_key(Key other) const { return ++comparisons, number == other; }
    // The key serves as its own hash, so the keys of the tests have distinct hashes.
    [[nodiscard]] static size_t hash(Key key) { return key; }

    Key number;
    static inline size_t comparisons = 0;
};

TEST(RecordTable, FindsAmongTenThousandAsAmongFewAndKeepsTheNewestFirst) {
    constexpr uint32_t count = 10'000;
    const LeakCheck leaks{&qv_checked_state};
    RecordTable<CountingRecord> table;
    for (uint32_t key = 0; key < count; ++key) table.add(make_ref<CountingRecord>(key));
    for (uint32_t key = 0; key < count; key += 2) table.remove(*table.find(key));

    for (uint32_t key = 0; key < count; ++key) ASSERT_EQ(table.find(key) != nullptr, key % 2 == 1) << key;
    // The limit covers the 5,000 lookups before the removals as well as these 10,000, so it allows
    // two comparisons for each on average. A search through a list would take millions.
    EXPECT_LE(CountingRecord::comparisons, 3 * count);

    // The odd keys are left, from 9999 down to 1. The last exchange wraps below zero, which is
    // defined for an unsigned number and is compared with nothing.
    uint32_t expected = count - 1;
    for (const CountingRecord& record : table) ASSERT_EQ(record.number, std::exchange(expected, expected - 2));
}

TEST(RecordTable, StaysCorrectWhenItCannotGrow) {
    RecordTable<CountingRecord> table;
    for (uint32_t key = 0; key < 50; ++key) {
        Ref record = make_ref<CountingRecord>(key);
        // Begins only once the record is made, so that it strikes the table's own allocations.
        const FailingAllocation failure{qv_checked_state};
        table.add(std::move(record));
    }
    for (uint32_t key = 0; key < 50; ++key) EXPECT_NE(table.find(key), nullptr) << key;
}

class Records : public ContextTest {
protected:
    // The newly registered record becomes the current one.
    a_connection_record& add_connection(const char* name) {
        return *connection_record_register(context, name, nullptr, false, false);
    }

    // The number serves as the server's statement id too, so a cursor can be tied to the statement
    // by it. The link keeps the record alive after the local reference is gone.
    a_statement_record& add_statement(uint16_t number) {
        const Ref statement = statement_new(number);
        statement->handle.statement_id = number;
        statement_link(context, statement);
        return *statement;
    }

    a_cursor_record& add_cursor(const char* name) {
        const Ref cursor = cursor_new(name);
        cursor_link(context, cursor);
        return *cursor;
    }

    bool has_statement(uint16_t number) { return statement_find(context, &number) != nullptr; }
};

TEST_F(Records, NamesIgnoreCaseAndTheUnnamedConnectionIsApart) {
    a_connection_record& unnamed = add_connection(nullptr);
    a_connection_record& mixed = add_connection("Caf\xE9");
    for (int other = 0; other < 40; ++other) add_connection(std::to_string(other).c_str());

    // The two bytes are the small and the capital e with acute accent in code page 1252, so case
    // is ignored beyond ASCII too.
    EXPECT_EQ(connection_record_find(context, "CAF\xC9"), &mixed);
    EXPECT_EQ(connection_record_find(context, nullptr), &unnamed);
    EXPECT_EQ(connection_record_find(context, ""), nullptr);

    // Removing a connection that is not current leaves the current one alone. Removing the current
    // one leaves none, and a cursor lookup must then find nothing instead of failing.
    connection_record_remove_by_name(context, "7");
    EXPECT_STREQ(context.current_record->name(), "39");
    connection_record_remove_by_name(context, "39");
    EXPECT_EQ(context.current_record, nullptr);
    EXPECT_EQ(cursor_find(context, "c"), nullptr);
}

TEST_F(Records, AReusedRecordKeepsItsFlagsButNotItsStatements) {
    a_connection_record* first = connection_record_register(context, "a", nullptr, true, true);
    add_statement(1);
    add_cursor("c");

    // Registers the same name in other case and with both flags false, yet the flags set above
    // must stay.
    EXPECT_EQ(&add_connection("A"), first);
    EXPECT_TRUE(first->login_flag && first->server_autostarted);
    EXPECT_FALSE(has_statement(1));
    EXPECT_EQ(cursor_find(context, "c"), nullptr);
}

TEST_F(Records, StatementNumbersWrapAroundThoseInUse) {
    add_connection(nullptr);
    add_statement(5);
    EXPECT_EQ(statement_next_number(context), 1) << "a number that the caller chose does not advance the count";

    while (const std::optional number = statement_next_number(context)) add_statement(*number);
    // The numbers run from 1 to 32767. The 5 in use is passed over but counted here, and the 1
    // drawn above without being used must be taken up as well.
    EXPECT_EQ(context.current_record->statements.size(), 32767U);

    const uint16_t freed = 3;
    statement_free(context, *statement_find(context, &freed));
    EXPECT_EQ(statement_next_number(context), freed);
}

TEST_F(Records, APrepareWithEveryNumberInUseFailsBeforeItSendsAnything) {
    // The peer has no script beyond the login, so it is not prepared for a prepare request.
    connect();
    while (const std::optional number = statement_next_number(context)) add_statement(*number);
    uint16_t number = 0;
    dbpp_prepare_describe(&sqlca, nullptr, nullptr, &number, "select 1", nullptr, nullptr, 0, 0);
    EXPECT_EQ(sqlca.sqlcode, -876);
    EXPECT_STREQ(sqlca.sqlstate, "08W65");
    EXPECT_EQ(number, 0);
    EXPECT_EQ(context.current_record->statements.size(), 32767U);
}

// The cursors are visited newest first, so "first owner" comes before "second owner" although it
// is added later. It drops statement 2 and goes with it; the second finds that done and stays. The
// open cursor keeps itself and statement 1, the declared one is removed, and the implicit one
// stays with its settings reset.
TEST_F(Records, DeferredDropsTreatEachKindOfCursorInItsOwnWay) {
    add_connection(nullptr);
    a_cursor_record& open = add_cursor("open");
    open.state.flags.set(cursor_flag::open);
    open.statement_to_drop = Ref{add_statement(1)};
    const Ref shared{add_statement(2)};
    add_cursor("second owner").statement_to_drop = shared;
    add_cursor("first owner").statement_to_drop = shared;
    add_cursor("declared").declared_explicitly = true;
    a_cursor_record& implicit = add_cursor("implicit");
    implicit.open_flags = 4;
    implicit.fetch_size = 50;

    context.status.deferred_drop = true;
    // A result from another connection must not carry out the drops, so the five cursors are still
    // there.
    sqlca_from_status(context, worker_result::ok, ran_on::other_connection);
    EXPECT_EQ(context.current_record->cursors.size(), 5U);
    sqlca_from_status(context, worker_result::ok);

    std::vector<std::string> left;
    for (const a_cursor_record& cursor : context.current_record->cursors) left.emplace_back(cursor.name());
    EXPECT_THAT(left, testing::ElementsAre("implicit", "second owner", "open"));
    EXPECT_TRUE(has_statement(1));
    EXPECT_FALSE(has_statement(2));
    EXPECT_EQ(implicit.open_flags, 0U);
    EXPECT_EQ(implicit.fetch_size, std::nullopt);

    EXPECT_FALSE(AcquiredContext{&sqlca}.context().status.deferred_drop) << "it must not outlive its call";
}

TEST_F(Records, DroppingAStatementFreesOnlyAClosedCursorOfIt) {
    add_connection(nullptr);
    add_cursor("closed").state.statement_id = 1;
    a_cursor_record& open = add_cursor("open");
    open.state.statement_id = 2;
    open.state.flags.set(cursor_flag::open);

    // The open cursor of statement 2 must survive this, while the closed one goes with statement 1
    // below.
    cursor_free_for_statement(context, add_statement(2));
    EXPECT_EQ(context.current_record->cursors.size(), 2U);
    cursor_free_for_statement(context, add_statement(1));
    EXPECT_EQ(cursor_find(context, "closed"), nullptr);
    EXPECT_EQ(cursor_find(context, "OPEN"), &open);
}

}  // namespace
}  // namespace qv::test
