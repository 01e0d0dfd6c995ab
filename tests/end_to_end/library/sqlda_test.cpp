#include <span>

#include <gmock/gmock.h>

#include "qvlib.h"
#include "support/leaks.h"
#include "support/wire/items.h"

namespace qv::test {
namespace {

using namespace std::string_literals;

// Compiled callers hold these numbers.
static_assert(QV_TYPE_DATE_TEXT == 384 && QV_TYPE_TIME_TEXT == 388 && QV_TYPE_TIMESTAMP_RECORD == 390 &&
              QV_TYPE_TIMESTAMP_TEXT == 392 && QV_TYPE_COUNTED_TEXT == 448 && QV_TYPE_PADDED_TEXT == 452 &&
              QV_TYPE_LONG_TEXT == 456 && QV_TYPE_TEXT == 460 && QV_TYPE_DOUBLE == 480 && QV_TYPE_FLOAT == 482 &&
              QV_TYPE_DECIMAL == 484 && QV_TYPE_RAW == 490 && QV_TYPE_PREFIXED_DECIMAL == 492 && QV_TYPE_INT32 == 496 &&
              QV_TYPE_INT16 == 500 && QV_TYPE_COUNTED_BINARY == 524 && QV_TYPE_LONG_BINARY == 528 &&
              QV_TYPE_VARIABLE == 600 && QV_TYPE_INT8 == 604 && QV_TYPE_INT64 == 608 && QV_TYPE_UINT32 == 612 &&
              QV_TYPE_UINT16 == 616 && QV_TYPE_UINT64 == 620 && QV_TYPE_BIT == 624 && QV_TYPE_NTEXT == 628 &&
              QV_TYPE_PADDED_NTEXT == 632 && QV_TYPE_COUNTED_NTEXT == 636 && QV_TYPE_LONG_NTEXT == 640 &&
              QV_TYPE_NULLABLE == 1 && QV_TYPE_MASK == 0x3FE);

// A bit of sqltype that is no part of the type, which the library keeps as it is.
constexpr int16_t outside_type_mask = 0x400;
// A sqltype that names no host type.
constexpr int16_t unknown_type = 998;

class Sqlda : public testing::Test {
protected:
    static std::span<a_sqlvar> variables(SQLDA* sqlda) { return {&sqlda->sqlvar[0], static_cast<size_t>(sqlda->sqln)}; }

    static SQLDA* make(int16_t type, int16_t length, int16_t count = 1) {
        SQLDA* sqlda = alloc_sqlda(count);
        sqlda->sqld = count;
        for (a_sqlvar& variable : variables(sqlda)) {
            variable.sqltype = type;
            variable.sqllen = length;
        }
        return sqlda;
    }

    const LeakCheck leaks{dll_checked_state()};
};

TEST_F(Sqlda, AllocationHasLimitsAndGivesConsecutiveIndicators) {
    EXPECT_EQ(alloc_sqlda_noind(32768), nullptr);
    EXPECT_EQ(alloc_sqlda(UINT32_MAX), nullptr);
    for (const int count : {0, 3, 32767}) {
        SQLDA* sqlda = alloc_sqlda(count);
        EXPECT_STREQ(sqlda->sqldaid, "SQLDA  ");
        EXPECT_EQ(sqlda->sqldabc, 16 + 56 * count);
        EXPECT_EQ(sqlda->sqln, count);
        EXPECT_EQ(sqlda->sqld, 0);
        for (int index = 0; index < count; ++index) {
            ASSERT_EQ(variables(sqlda)[index].sqlind, sqlda->sqlvar[0].sqlind + index);
            ASSERT_EQ(*variables(sqlda)[index].sqlind, 0);
        }
        free_sqlda(sqlda);
    }
    free_filled_sqlda(nullptr);
}

TEST_F(Sqlda, EachTypeHasItsSizesAndIsFilledAccordingly) {
    struct Case {
        int16_t type, length;
        uint32_t storage, display;
        int16_t filled_type;
        uint16_t filled_length, prefix;
    };
    const Case cases[] = {
        {QV_TYPE_DATE_TEXT, 10, 11, 11, QV_TYPE_DATE_TEXT, 11, 0},
        {QV_TYPE_TIMESTAMP_RECORD, 0, 16, 50, QV_TYPE_TIMESTAMP_RECORD, 0, 0},
        {QV_TYPE_COUNTED_TEXT | QV_TYPE_NULLABLE, 10, 13, 11, QV_TYPE_COUNTED_TEXT | QV_TYPE_NULLABLE, 13, 10},
        {QV_TYPE_PADDED_TEXT, 10, 10, 11, QV_TYPE_PADDED_TEXT, 10, 0},
        {QV_TYPE_PADDED_TEXT, 0, 0, 1, QV_TYPE_PADDED_TEXT, 0, 0},
        {outside_type_mask | QV_TYPE_LONG_TEXT | QV_TYPE_NULLABLE, 10, 23, 11,
         outside_type_mask | QV_TYPE_COUNTED_TEXT | QV_TYPE_NULLABLE, 10, 0},
        {QV_TYPE_TEXT, 32767, 32768, 32767, QV_TYPE_TEXT, 32767, 0},
        {QV_TYPE_DECIMAL, 0x020F, 8, 18, QV_TYPE_DECIMAL, 0x020F, 0},
        {QV_TYPE_RAW, 1, 1, 10, QV_TYPE_RAW, 1, 1},
        {QV_TYPE_PREFIXED_DECIMAL, 0x020F, 10, 18, QV_TYPE_PREFIXED_DECIMAL, 0x020F, 0},
        {QV_TYPE_INT32, 0, 4, 12, QV_TYPE_INT32, 0, 0},
        {QV_TYPE_COUNTED_BINARY, 32767, 32770, 32767, QV_TYPE_COUNTED_BINARY, 32770, 32767},
        {QV_TYPE_LONG_BINARY, 10, 23, 11, QV_TYPE_COUNTED_BINARY, 10, 0},
        {QV_TYPE_VARIABLE, 10, 11, 10, QV_TYPE_VARIABLE, 10, 0},
        {QV_TYPE_NTEXT, 10, 12, 11, QV_TYPE_NTEXT, 12, 0},
        {QV_TYPE_NTEXT, 32767, 32769, 32767, QV_TYPE_NTEXT, 32766, 0},
        {QV_TYPE_COUNTED_NTEXT, 10, 14, 11, QV_TYPE_COUNTED_NTEXT, 14, 10},
        {QV_TYPE_LONG_NTEXT, 10, 24, 11, QV_TYPE_COUNTED_NTEXT, 10, 0},
        {unknown_type, 5, 10, 10, unknown_type, 5, 0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(testing::Message{} << each.type << " of length " << each.length);
        SQLDA* sqlda = make(each.type, each.length);
        EXPECT_EQ(sqlda_storage(sqlda, 0), each.storage);
        EXPECT_EQ(sqlda_string_length(sqlda, 0), each.display);

        ASSERT_EQ(fill_sqlda(sqlda), sqlda);
        const a_sqlvar& variable = sqlda->sqlvar[0];
        EXPECT_EQ(variable.sqltype, each.filled_type);
        EXPECT_EQ(static_cast<uint16_t>(variable.sqllen), each.filled_length);
        EXPECT_EQ(*static_cast<uint16_t*>(variable.sqldata), each.prefix);
        std::memset(variable.sqldata, 'x', each.storage);  // the checked heap notices an overrun
        free_filled_sqlda(sqlda);
    }
}

TEST_F(Sqlda, FillingAsTextUsesTheDisplayLengthUpToTheMaximum) {
    SQLDA* sqlda = make(QV_TYPE_PADDED_TEXT, 100, 2);
    sqlda->sqlvar[0].sqltype = outside_type_mask | QV_TYPE_INT32 | QV_TYPE_NULLABLE;
    sqlda->sqld = 5;  // as a describe leaves it when there are more columns than variables
    ASSERT_EQ(fill_s_sqlda(sqlda, 20), sqlda);
    EXPECT_EQ(variables(sqlda)[0].sqltype, QV_TYPE_TEXT | QV_TYPE_NULLABLE);
    EXPECT_EQ(variables(sqlda)[0].sqllen, 12);
    EXPECT_EQ(variables(sqlda)[1].sqltype, QV_TYPE_TEXT);
    EXPECT_EQ(variables(sqlda)[1].sqllen, 20);
    free_filled_sqlda(sqlda);
}

#ifdef QV_CHECKED
TEST_F(Sqlda, ExhaustedMemoryLeavesNothingHalfMade) {
    CheckedState& heap = *dll_checked_state();
    SQLDA* sqlda = make(QV_TYPE_TEXT, 5, 3);
    {
        const FailingAllocation third_buffer{heap, 2};
        EXPECT_EQ(fill_sqlda(sqlda), nullptr);
    }
    for (const a_sqlvar& variable : variables(sqlda)) EXPECT_EQ(variable.sqldata, nullptr);
    free_sqlda(sqlda);

    SQLCA sqlca{};
    const FailingAllocation indicators{heap, 1};
    EXPECT_EQ(alloc_descriptor(&sqlca, 3), nullptr);
    EXPECT_EQ(sqlca.sqlcode, -876);
}
#endif

TEST_F(Sqlda, CallerMemoryGrowsAndIsFreedBySizeZero) {
    auto* text = static_cast<char*>(DBRealloc(nullptr, 4));
    std::strcpy(text, "abc");
    text = static_cast<char*>(DBRealloc(text, 100'000));
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(DBRealloc(text, 0), nullptr);
    DBFree(DBAlloc(1));
    DBFree(nullptr);
}

class Descriptor : public Sqlda {
protected:
    Descriptor() { set_descriptor_count(&sqlca, descriptor, 1); }
    ~Descriptor() override { dealloc_descriptor(&sqlca, descriptor); }

    int32_t get(uint32_t field, uint16_t index = 1) {
        return get_descriptor_field(&sqlca, descriptor, index, field, 0, 0);
    }
    void set(uint32_t field, int16_t value) { set_descriptor_field(&sqlca, descriptor, 1, field, value, 0, 0); }

    // Clears the outcome for the next call.
    std::string take_outcome() { return std::to_string(std::exchange(sqlca.sqlcode, 0)) + " " + sqlca.sqlstate; }

    SQLCA sqlca{};
    SQLDA* descriptor = alloc_descriptor(&sqlca, 2);
    a_sqlvar& variable = descriptor->sqlvar[0];
};

TEST_F(Descriptor, FieldsAreSetAndReadWithoutTouchingEachOther) {
    variable.sqltype = outside_type_mask | QV_TYPE_TEXT | QV_TYPE_NULLABLE;
    EXPECT_EQ(get(QV_FIELD_DATA_LENGTH), 0);
    set(QV_FIELD_TYPE, QV_TYPE_DECIMAL);
    set(QV_FIELD_SCALE, 10);
    set(QV_FIELD_PRECISION, 15);
    set(QV_FIELD_SCALE, 2);
    set(QV_FIELD_NULLABLE, 0);
    check_descriptor_null_value(&sqlca, descriptor, 1);
    EXPECT_EQ(take_outcome(), "0 00000");
    set(QV_FIELD_INDICATOR, -1);

    std::vector<int32_t> fields;
    for (uint32_t field = 0; field <= 7; ++field) fields.push_back(get(field));
    EXPECT_THAT(fields, testing::ElementsAre(QV_TYPE_DECIMAL, 0x020F, 0x020F, 15, 2, 1, -1, 0));
    EXPECT_EQ(variable.sqltype, outside_type_mask | QV_TYPE_DECIMAL | QV_TYPE_NULLABLE);
    check_descriptor_null_value(&sqlca, descriptor, 1);
    EXPECT_EQ(take_outcome(), "-181 22002");
}

TEST_F(Descriptor, BadArgumentsHaveTheirCodes) {
    char buffer[4];
    for (const uint16_t index : {0, 2, 3}) {
        get(QV_FIELD_TYPE, index);
        EXPECT_EQ(take_outcome(), "-640 07009") << index;
    }
    set_descriptor_count(&sqlca, descriptor, 3);
    EXPECT_EQ(take_outcome(), "-640 07009");
    EXPECT_EQ(get_descriptor_count(&sqlca, descriptor), 1);
    EXPECT_EQ(alloc_descriptor(&sqlca, 0), nullptr);
    EXPECT_EQ(take_outcome(), "-640 07009");

    get_descriptor_count(&sqlca, nullptr);
    EXPECT_EQ(take_outcome(), "-642 33000");
    dealloc_descriptor(&sqlca, nullptr);
    EXPECT_EQ(take_outcome(), "-642 33000");
    get_descriptor_data(&sqlca, nullptr, 1, QV_TYPE_TEXT, buffer, sizeof buffer, 0, 0);
    EXPECT_EQ(take_outcome(), "-642 33000");

    set(QV_FIELD_TYPE, QV_TYPE_TEXT);
    set_descriptor_data(&sqlca, descriptor, 1, QV_TYPE_TEXT, "a", 2, 0, 0);
    EXPECT_EQ(take_outcome(), "-641 22005") << "it has no data yet";
    fill_sqlda(descriptor);
    for (const uint16_t type : {QV_TYPE_INT32, QV_TYPE_DATE_TEXT}) {
        get_descriptor_data(&sqlca, descriptor, 1, type, buffer, sizeof buffer, 0, 0);
        EXPECT_EQ(take_outcome(), "-641 22005") << type;
    }
}

TEST_F(Descriptor, DirectivesDecideAboutAPendingCode) {
    struct Case {
        int32_t pending;
        uint32_t on_warning, on_error;
        int32_t code_after;
        bool runs;
    };
    const Case cases[] = {{0, 2, 2, 0, true},  {101, 0, 2, 0, true}, {101, 1, 2, 101, true}, {101, 2, 0, 101, false},
                          {-1, 2, 0, 0, true}, {-1, 2, 9, -1, true}, {-1, 0, 2, -1, false}};
    for (const Case& each : cases) {
        sqlca.sqlcode = each.pending;
        variable.sqllen = 0;
        set_descriptor_field(&sqlca, descriptor, 1, QV_FIELD_LENGTH, 5, each.on_warning, each.on_error);
        EXPECT_EQ(sqlca.sqlcode, each.code_after) << &each - cases;
        EXPECT_EQ(variable.sqllen == 5, each.runs) << &each - cases;
    }
}

TEST_F(Descriptor, AFilledTextVariableTakesItsValueAndGivesItBack) {
    set(QV_FIELD_TYPE, QV_TYPE_TEXT);
    set(QV_FIELD_LENGTH, 9);
    ASSERT_EQ(fill_sqlda(descriptor), descriptor);
    EXPECT_EQ(get(QV_FIELD_LENGTH), 10);
    set_descriptor_data(&sqlca, descriptor, 1, QV_TYPE_TEXT, "ABCDEFGHI", 10, 0, 0);

    std::string buffer(5, '-');
    get_descriptor_data(&sqlca, descriptor, 1, QV_TYPE_TEXT, buffer.data(), buffer.size(), 0, 0);
    EXPECT_EQ(buffer, "ABCD\0"s);
    EXPECT_STREQ(sqlca.sqlstate, "01004");
    buffer.assign(5, '-');
    get_descriptor_data(&sqlca, descriptor, 1, QV_TYPE_TEXT, buffer.data(), buffer.size(), QV_PENDING_RETURN, 0);
    EXPECT_EQ(buffer, "-----");
    EXPECT_EQ(take_outcome(), "101 01004");

    buffer.assign(12, '-');
    get_descriptor_data(&sqlca, descriptor, 1, QV_TYPE_TEXT, buffer.data(), buffer.size(), 0, 0);
    EXPECT_EQ(buffer, "ABCDEFGHI\0  "s);
    EXPECT_EQ(take_outcome(), "0 00000");
    get_descriptor_data(&sqlca, descriptor, 1, QV_TYPE_INT32, buffer.data(), buffer.size(), 0, 0);
    EXPECT_EQ(take_outcome(), "-641 22005");
}

// The room lies between two dots, which must survive.
struct CopyCase {
    uint16_t type;
    std::string value;
    std::string room_after;
    int32_t sqlcode;
};

std::string counted(uint16_t count, const std::string& bytes) {
    return packed(count) + bytes;
}

std::string room_for(const CopyCase& each) {
    return "." + std::string(each.room_after.size(), '?') + ".";
}

TEST_F(Descriptor, GettingDataFitsItToTheBuffer) {
    CopyCase cases[] = {
        {QV_TYPE_TEXT, "ABCDEFGHI", "ABCD\0"s, 101},
        {QV_TYPE_TEXT, "ABCDEFGHI", "ABCDEFGHI\0  "s, 0},
        {QV_TYPE_TEXT, "AB", "AB\0"s, 0},
        {QV_TYPE_TEXT, "A", "", 101},
        {QV_TYPE_DATE_TEXT, "1-2", "1-2\0"s, 0},
        {QV_TYPE_COUNTED_TEXT, counted(7, "abcdefg"), counted(3, "abc"), 101},
        {QV_TYPE_COUNTED_TEXT, counted(1, "ab"), counted(1, "a\0?"s), 0},
        {QV_TYPE_COUNTED_TEXT, counted(1, "a"), counted(0, ""), 101},
        {QV_TYPE_COUNTED_TEXT, counted(1, "a"), "\1", 101},
        {QV_TYPE_COUNTED_BINARY, counted(1, "ab"), counted(1, "a??"), 0},
        {QV_TYPE_PADDED_TEXT, "abc", "ab", 101},
        {QV_TYPE_PADDED_TEXT, "abc", "abc  ", 0},
        {QV_TYPE_INT32, "1234", "1234", 0},
    };
    for (CopyCase& each : cases) {
        SCOPED_TRACE(&each - cases);
        variable.sqltype = static_cast<int16_t>(each.type);
        variable.sqllen = static_cast<int16_t>(each.value.size());
        variable.sqldata = each.value.data();
        std::string room = room_for(each);
        const uint16_t as_type = each.type == QV_TYPE_DATE_TEXT ? uint16_t{QV_TYPE_TEXT} : each.type;
        get_descriptor_data(&sqlca, descriptor, 1, as_type, &room[1], each.room_after.size(), 0, 0);
        EXPECT_EQ(room, "." + each.room_after + ".");
        EXPECT_EQ(sqlca.sqlcode, each.sqlcode);
    }
    variable.sqldata = nullptr;
}

TEST_F(Descriptor, SettingDataFitsItToTheVariable) {
    const CopyCase cases[] = {
        {QV_TYPE_TEXT, "ABCDE", "ABC\0"s, 101},
        {QV_TYPE_TEXT, "AB", "AB\0 "s, 0},
        {QV_TYPE_TEXT, "", "", 101},
        {QV_TYPE_COUNTED_TEXT, counted(5, "abcde"), counted(3, "abc\0"s), 101},
        {QV_TYPE_COUNTED_TEXT, counted(2, "ab"), counted(2, "ab"), 0},
        {QV_TYPE_COUNTED_TEXT, counted(2, "abc"), counted(2, "ab\0?"s), 0},
        {QV_TYPE_COUNTED_TEXT, counted(1, "a"), counted(0, ""), 101},
        {QV_TYPE_COUNTED_TEXT, counted(1, "a"), "\0"s, 101},
        {QV_TYPE_COUNTED_TEXT, "", "???", 0},
        {QV_TYPE_COUNTED_BINARY, counted(5, "abcde"), counted(4, "abcd"), 101},
        {QV_TYPE_COUNTED_BINARY, counted(1, "a"), counted(1, "a?"), 0},
        {QV_TYPE_PADDED_NTEXT, "abc", "ab", 101},
        {QV_TYPE_PADDED_NTEXT, "abc", "abc ", 0},
        {QV_TYPE_INT16, "12", "12", 0},
    };
    for (const CopyCase& each : cases) {
        SCOPED_TRACE(&each - cases);
        std::string room = room_for(each);
        variable.sqltype = static_cast<int16_t>(each.type);
        variable.sqllen = static_cast<int16_t>(each.room_after.size());
        variable.sqldata = &room[1];
        set_descriptor_data(&sqlca, descriptor, 1, each.type, each.value.c_str(), each.value.size(), 0, 0);
        EXPECT_EQ(room, "." + each.room_after + ".");
        EXPECT_EQ(sqlca.sqlcode, each.sqlcode);
    }
    variable.sqldata = nullptr;
}

}  // namespace
}  // namespace qv::test
