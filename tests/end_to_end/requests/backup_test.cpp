// The shapes of the backup steps.
#include "support/session.h"

namespace qv::test {
namespace {

const Items text_descriptor{hex("07 4E 45 00 00 00 00 00")};

TEST(Backup, SimpleStepsSendTheOperandsThatTheyUse) {
    const struct {
        uint32_t operation, argument1, argument2;
        const char* request;
        int32_t count;
    } cases[] = {
        {7, 300, 70000, "09 33 70 11 01 00 2C 01 07 00", 12}, {1, 0x10002, 3, "09 33 03 00 00 00 02 00 01 00", 12},
        {9, 1, 2, "09 33 02 00 00 00 01 00 09 00", 0},        {4, 1, 2, "09 33 00 00 00 00 01 00 04 00", 0},
        {103, 1, 2, "09 33 00 00 00 00 00 00 67 00", 0},      {112, 1, 2, "0A 34 02 00 00 00 01 00 00 00 70", 0},
    };
    Session session;
    for (const auto& one : cases) {
        session.expect(hex(one.request), Items{}.success({{7, 12}}));
        db_backup(session, one.operation, one.argument1, one.argument2, nullptr);
        EXPECT_EQ(session.code(), 0);
        EXPECT_EQ(session.row_count(), one.count) << one.operation;
    }
}

TEST(Backup, ATextComesBackInTheMessageArea) {
    Session session;
    session.expect(Items{hex("09 33 00 00 00 00 05 00 02 00")}.append(text_descriptor),
                   Items{}.item(value_tag::string, "main.db").end().success({{8, 80}}));
    db_backup(session, 2, 5, 6, nullptr);
    EXPECT_EQ(session.code(), 0);
    EXPECT_STREQ(session.sqlca.sqlerrmc, "main.db");
    EXPECT_EQ(session.row_count(), 80);
    EXPECT_EQ(session.sqlca.sqlerrd[QV_DETAIL_ATTRIBUTE], 0);
}

TEST(Backup, DataComesBackWithNewOperandsAndWordOfMore) {
    const std::string page = varied_text(4096);
    const std::pair<uint32_t, int16_t> more_and_indicator[] = {{0, 0}, {1, 1}, {0xFFFFFFFF, 0}};
    Session session;
    for (const auto& [more, indicator] : more_and_indicator) {
        HostVariables output;
        output.add(QV_TYPE_COUNTED_BINARY, 4098);
        session.expect(
            Items{hex("09 33 06 00 00 00 05 00 03 01")}.append(text_descriptor).append(hex("07 4C 00 10 00 00 00 00")),
            Items{}.item(tag::null).end().item(value_tag::binary, page).end().success({{7, more}, {8, 80}}));
        db_backup(session, 3, 5, 6, output);
        EXPECT_EQ(session.code(), 0);
        EXPECT_EQ(output[0].bytes(), page);
        EXPECT_EQ(output[0].indicator, indicator);
        EXPECT_EQ(session.row_count(), 80);
        EXPECT_EQ(session.sqlca.sqlerrd[QV_DETAIL_ATTRIBUTE], 5);
    }
}

TEST(Backup, TotalsComeBackAsWideCounts) {
    Session session;
    HostVariables output;
    for (int variable = 0; variable < 5; ++variable) output.add(QV_TYPE_COUNTED_BINARY, 10).has_indicator = false;
    constexpr int64_t large = int64_t{1} << 40;
    Items reply = Items{}.item(tag::success);
    for (const uint8_t wide_slot : {12, 14, 22, 30}) reply.number(tag::wide_count, large + wide_slot, wide_slot);
    session.expect(hex("09 33 00 00 00 00 00 00 64 00"), reply.counts({{7, 70}, {9, 90}, {11, 110}}));
    db_backup(session, 100, 1, 2, output);

    EXPECT_EQ(session.code(), 0);
    const int64_t expected[] = {large + 12, 0, large + 14, -1, large + 22};
    for (size_t variable = 0; variable < 5; ++variable)
        EXPECT_EQ(output[variable].raw(), "??" + packed(expected[variable]));
    EXPECT_EQ(session.sqlca.sqlerrd[QV_DETAIL_RUNNING_COUNT], 110);
    EXPECT_EQ(session.row_count(), 70);
    EXPECT_EQ(session.sqlca.sqlerrd[QV_DETAIL_ATTRIBUTE], 90);
}

}  // namespace
}  // namespace qv::test
