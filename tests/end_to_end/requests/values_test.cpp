// Every type on the wire, in both directions.
#include "support/session.h"

namespace qv::test {
namespace {

using namespace std::string_literals;

std::string text_from(const char* digits) {
    const ByteString bytes = hex(digits);
    return {bytes.begin(), bytes.end()};
}

void execute(Session& session, uint16_t statement, SQLDA* input, SQLDA* output, uint16_t rows = 1) {
    dbpp_execute_array(session, nullptr, nullptr, &statement, input, output, rows);
}

Items execute_request(uint32_t id) {
    return Items{}.number(request::execute, id, uint16_t{0});
}

// The rest of an execute reply after its last output row.
Items after_rows() {
    return executed().success();
}

TEST(Values, EveryHostTypeHasItsDescriptorAndItsValueItem) {
    constexpr int32_t five_digits_two_decimals = 0x0205;
    const struct {
        int16_t type;
        int32_t length;
        std::string value;
        const char* descriptor;
        const char* item;
    } cases[] = {
        {QV_TYPE_TEXT, 6, "abcde", "07 4E 05 00 00 00 00 00", "06 6B 61 62 63 64 65"},
        {QV_TYPE_PADDED_TEXT, 2, "ab", "07 4E 02 00 00 00 00 00", "03 6B 61 62"},
        {QV_TYPE_COUNTED_TEXT, 9, "ab", "07 5F 07 00 00 00 00 00", "03 7D 61 62"},
        {QV_TYPE_LONG_TEXT, 9, "ab", "07 54 09 00 00 00 00 00", "03 72 61 62"},
        {QV_TYPE_NTEXT, 6, "ab", "07 61 05 00 00 00 00 00", "03 80 61 62"},
        {QV_TYPE_PADDED_NTEXT, 2, "ab", "07 61 02 00 00 00 00 00", "03 80 61 62"},
        {QV_TYPE_COUNTED_NTEXT, 9, "ab", "07 62 07 00 00 00 00 00", "03 82 61 62"},
        {QV_TYPE_LONG_NTEXT, 9, "ab", "07 63 09 00 00 00 00 00", "03 83 61 62"},
        {QV_TYPE_COUNTED_BINARY, 9, "\0b"s, "07 4C 07 00 00 00 00 00", "03 69 00 62"},
        {QV_TYPE_LONG_BINARY, 9, "", "07 53 09 00 00 00 00 00", "01 71"},
        {QV_TYPE_DATE_TEXT, 11, "ab", "07 4F 0B 00 00 00 00 00", "03 6D 61 62"},
        {QV_TYPE_TIME_TEXT, 11, "ab", "07 58 0B 00 00 00 00 00", "03 76 61 62"},
        {QV_TYPE_TIMESTAMP_TEXT, 11, "ab", "07 59 0B 00 00 00 00 00", "03 77 61 62"},
        {QV_TYPE_DECIMAL, five_digits_two_decimals, "\x12\x34\x5C", "05 50 00 00 05 02", "06 6E 05 02 12 34 5C"},
        {QV_TYPE_BIT, 0, "\1", "03 4D 00 00", "02 6A 01"},
        {QV_TYPE_INT8, 0, "a", "03 5B 00 00", "02 79 61"},
        {QV_TYPE_INT16, 0, packed(int16_t{-2}), "03 57 00 00", "03 75 FE FF"},
        {QV_TYPE_UINT16, 0, packed(uint16_t{258}), "03 5E 00 00", "03 7C 02 01"},
        {QV_TYPE_INT32, 0, packed(1), "03 52 00 00", "05 70 01 00 00 00"},
        {QV_TYPE_UINT32, 0, packed(0x80000001U), "03 5C 00 00", "05 7A 01 00 00 80"},
        {QV_TYPE_INT64, 0, packed(int64_t{-2}), "03 4B 00 00", "09 68 FE FF FF FF FF FF FF FF"},
        {QV_TYPE_UINT64, 0, packed(uint64_t{1} << 56), "03 5D 00 00", "09 7B 00 00 00 00 00 00 00 01"},
        {QV_TYPE_FLOAT, 0, packed(1.0F), "03 56 00 00", "05 74 00 00 80 3F"},
        {QV_TYPE_DOUBLE, 0, packed(-2.0), "03 51 00 00", "09 6F 00 00 00 00 00 00 00 C0"},
        {QV_TYPE_TIMESTAMP_RECORD, 0, "0123456789??cdef", "03 5A 00 00",
         "0F 78 30 31 32 33 34 35 36 37 38 39 63 64 65 66"},
    };
    Session session;
    const uint16_t statement = session.prepare(7, 1);
    for (const auto& one : cases) {
        SCOPED_TRACE(one.type);
        HostVariables input;
        HostVariables output;
        input.add(one.type, one.length).set_bytes(one.value);
        output.add(one.type, one.length).indicator = 99;
        session.expect(
            execute_request(7).append(hex(one.descriptor)).end().append(hex(one.item)).item(tag::end_of_row).end(),
            Items{hex(one.item)}.end_row().append(after_rows()));
        execute(session, statement, input, output);
        EXPECT_EQ(session.code(), 0);
        EXPECT_EQ(output[0].bytes(), one.value);
        EXPECT_EQ(output[0].indicator, 0);
    }
}

TEST(Values, RowsEndAfterTheStatementsCountAndMayHoldNullsAndNothing) {
    Session session;
    const uint16_t statement = session.prepare(7, 2);
    HostVariables input;
    for (const int32_t number : {1, 2, 3, 4}) input.add(QV_TYPE_INT32).set_number(number);
    input[1].indicator = -1;
    SQLDA* const sqlda = input;
    (sqlda->sqlvar + 2)->sqldata = nullptr;
    session.expect(
        execute_request(7).end().append(hex("05 70 01 00 00 00 01 67 01 84  01 65 05 70 04 00 00 00 01 84  01 00")),
        after_rows());
    execute(session, statement, sqlda, nullptr, 2);
    EXPECT_EQ(session.code(), 0);

    // Fewer values than the statement takes go as one short row.
    sqlda->sqld = 1;
    session.expect(execute_request(7).end().append(hex("05 70 01 00 00 00 01 84 01 00")), after_rows());
    execute(session, statement, sqlda, nullptr);
    EXPECT_EQ(session.code(), 0);
}

TEST(Values, AReceivedOneIsFittedToItsVariable) {
    const struct {
        int16_t type;
        int32_t length;
        const char* items;
        const char* outcome;
        std::string stored;
        int16_t indicator;
    } cases[] = {
        {QV_TYPE_TEXT, 10, "05 66 0C 00 00 00 0A 6B 61 62 63 64 65 66 67 68 69", "101 01004", "abcdefghi\0"s, 13},
        {QV_TYPE_TEXT, 10, "03 6C 61 62", "0 00000", "ab       \0"s, 0},
        {QV_TYPE_TEXT, 3, "04 6B 61 62 63", "101 01004", "ab\0"s, 4},
        {QV_TYPE_NTEXT, 4, "03 81 61 62", "0 00000", "ab\0?"s, 0},
        {QV_TYPE_TEXT, 3, "01 67", "0 00000", "???", -1},
        {QV_TYPE_TEXT, 3, "05 66 09 00 00 00 01 65", "103 01W03", "???", -2},
        {QV_TYPE_TEXT, 3, "", "0 00000", "???", 0},
        {QV_TYPE_INT16, 0, "05 66 09 00 00 00 03 75 61 62", "0 00000", "ab", 0},
        {QV_TYPE_DECIMAL, 3, "05 73 03 00 12 3C", "0 00000", text_from("12 3C"), 0},
        {QV_TYPE_DECIMAL, 3, "FC 6E 05 C0 04 00 00 00 02 C1 03 04 C1 00 12 3C 01 C2", "0 00000", text_from("12 3C"), 0},
        {QV_TYPE_VARIABLE, 3, "03 7E 61 62", "0 00000", "???", 0},
    };
    Session session;
    for (const auto& one : cases) {
        SCOPED_TRACE(one.items);
        HostVariables output;
        output.add(one.type, one.length);
        session.answer(Items{hex(one.items)}.end().success());
        dbpp_getoption(session, 0, nullptr, "option", output);
        EXPECT_EQ(session.outcome(), one.outcome);
        EXPECT_EQ(output[0].raw(), one.stored);
        EXPECT_EQ(output[0].indicator, one.indicator);
    }
}

TEST(Values, OneWithoutAPlaceToGoIsReportedOrDropped) {
    Session session;
    HostVariables output;
    output.add(QV_TYPE_TEXT, 400).has_indicator = false;
    session.answer(hex("01 67 01 00 01 42 01 00"));
    dbpp_getoption(session, 0, nullptr, "option", output);
    EXPECT_EQ(session.outcome(), "-181 22002");

    SQLDA* const without_data = output;
    without_data->sqlvar[0].sqldata = nullptr;
    session.answer(Items{}.item(value_tag::string, varied_text(300)).end().success());
    dbpp_getoption(session, 0, nullptr, "option", without_data);
    EXPECT_EQ(session.outcome(), "101 01004");
    session.expect_in_step();
}

// A cursor that has been fetched from before is bound anew, and its SQLDA is measured again.
TEST(Values, ALaterFetchIntoAnSqldaWithoutRoomIsRefused) {
    Session session;
    session.open("c", 1);
    HostVariables output;
    output.add(QV_TYPE_INT32);
    const Items row = Items{}.number(value_tag::int32, 1).end_row().end().success();
    session.answer(Items{row}.append(row));
    dbpp_fetch(session, "c", QV_FETCH_RELATIVE, 1, output, 0, 0);
    ASSERT_EQ(session.code(), 0);

    SQLDA* const without_room = output;
    without_room->sqln = 0;
    dbpp_fetch(session, "c", QV_FETCH_RELATIVE, 1, without_room, 0, 0);
    EXPECT_EQ(session.outcome(), "-182 07002");
    dbpp_fetch(session, "c", QV_FETCH_RELATIVE, 1, output, 0, 0);
    EXPECT_EQ(session.code(), 0);
    EXPECT_EQ(output[0].number<int32_t>(), 1);
}

TEST(Values, OneThatDoesNotSuitItsVariableIsAProtocolErrorAndIsNotStored) {
    const struct {
        int16_t type;
        int32_t length;
        const char* items;
    } cases[] = {
        {QV_TYPE_INT32, 0, "05 71 01 00 00 00"},
        {QV_TYPE_INT32, 0, "04 70 01 00 00"},
        {QV_TYPE_INT32, 0, "06 70 01 00 00 00 00"},
        {QV_TYPE_INT32, 0, "FD 70"},
        {QV_TYPE_TIMESTAMP_RECORD, 0, "05 78 01 02 03 04"},
        {QV_TYPE_DECIMAL, 3, "02 6E 03"},
        {QV_TYPE_DECIMAL, 3, "06 6E 03 00 12 34 5C"},
        {QV_TYPE_TEXT, 3, "05 6B 61 62 63 64"},
        {QV_TYPE_TEXT, 3, "FC 6B 05 C0 04 00 00 00 05 C1 61 62 63 64 01 C2"},
        {QV_TYPE_TEXT, 3, "03 66 09 00 02 6B 61"},
        {QV_TYPE_TEXT, 3, "05 66 09 00 00 00 05 66 09 00 00 00 02 6B 61"},
        {QV_TYPE_TEXT, 3, "02 84 00"},
    };
    Client keeps_the_library_running;
    for (const auto& one : cases) {
        SCOPED_TRACE(one.items);
        Session session;
        HostVariables output;
        const std::string untouched = output.add(one.type, one.length).raw();
        session.answer(Items{hex(one.items)}.end().success());
        dbpp_getoption(session, 0, nullptr, "option", output);
        EXPECT_EQ(session.outcome(), "-85 08W12");
        EXPECT_EQ(output[0].raw(), untouched);
    }
}

// Executes a statement for two rows of two numbers, and returns the outcome with the four numbers; 0 for one not set.
std::string two_output_rows(const Items& rows) {
    Session session;
    const uint16_t statement = session.prepare(7);
    HostVariables output;
    for (int variable = 0; variable < 4; ++variable) output.add(QV_TYPE_INT32).set_number(0).has_indicator = false;
    session.answer(Items{rows}.append(after_rows()));
    execute(session, statement, nullptr, output, 2);

    std::string result = session.outcome();
    for (size_t variable = 0; variable < 4; ++variable)
        result += " " + std::to_string(output[variable].number<int32_t>());
    return result;
}

Items numbers(std::initializer_list<int32_t> values) {
    Items items;
    for (const int32_t value : values) items.number(value_tag::int32, value);
    return items;
}

TEST(OutputRows, FillTheArrayAsFarAsTheyReach) {
    Client keeps_the_library_running;
    const Items first = numbers({1, 2}).end_row();
    EXPECT_EQ(two_output_rows(Items{first}.append(numbers({3, 4})).item(tag::end_of_row)), "0 00000 1 2 3 4");
    EXPECT_EQ(two_output_rows(first), "0 00000 1 2 0 0");
    EXPECT_EQ(two_output_rows({}), "0 00000 0 0 0 0");
    EXPECT_EQ(two_output_rows(Items{}.end_row(row_not_found)), "100 02000 0 0 0 0");
    EXPECT_EQ(two_output_rows(numbers({1}).end_row({-197, "24503"}).append(numbers({3, 4})).end_row()),
              "-197 24503 1 0 3 4");
    EXPECT_EQ(two_output_rows(numbers({1}).item(tag::null).end_row().append(numbers({3, 4})).end_row()),
              "-181 22002 1 0 3 4");
}

TEST(OutputRows, OfTheWrongShapeAreAProtocolError) {
    Client keeps_the_library_running;
    const Items row = numbers({1, 2}).end_row();
    EXPECT_EQ(two_output_rows(numbers({1})), "-85 08W12 1 0 0 0");
    EXPECT_EQ(two_output_rows(numbers({1, 2})), "-85 08W12 1 2 0 0");
    EXPECT_EQ(two_output_rows(numbers({1, 2, 3}).end_row()), "-85 08W12 1 2 0 0");
    EXPECT_EQ(two_output_rows(Items{row}.append(row).append(row)), "-85 08W12 1 2 1 2");
    EXPECT_EQ(two_output_rows(numbers({1, 2}).append(hex("02 84 01 05 41 64 00 00 00 01 00"))), "-85 08W12 1 2 0 0");
}

}  // namespace
}  // namespace qv::test
