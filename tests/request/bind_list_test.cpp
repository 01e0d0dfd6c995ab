/*
 * Drives the bind list functions and checks when a list takes memory, what survives a change of
 * its rows and how change stamps move. Allocations are counted, or made to fail, through the
 * shared qv_checked_state, so counts are differences from a value read first. In the last test
 * bind_list_stamp notes the list's generation for a user, and bind_list_next_generation then marks
 * an item as changed since.
 */
#include "request/bind_list.h"

#include <gtest/gtest.h>

#include "support/leaks.h"

namespace qv {
namespace {

TEST(BindList, OneItemOfOneRowAllocatesNothing) {
    const int64_t before = qv_checked_state.allocations;
    a_bind_list list;
    ASSERT_EQ(bind_list_alloc(list, 1, 1), bind_result::ok);
    EXPECT_EQ(qv_checked_state.allocations, before);
    // Item numbers start at 1, while items() is indexed from 0.
    EXPECT_NE(bind_list_item_at(list, 1), nullptr);
    EXPECT_EQ(bind_list_item_at(list, 0), nullptr);
    EXPECT_EQ(bind_list_item_at(list, 2), nullptr);
}

TEST(BindList, AppendingKeepsEarlierItemsAndAllocatesRarely) {
    constexpr uint32_t columns = 5000;
    const int64_t before = qv_checked_state.allocations;
    a_bind_list list;
    for (uint32_t number = 1; number <= columns; ++number) bind_list_append(list)->length = number;
    // 5000 appends in under 20 allocations is more than 250 items for each, so room must not grow
    // by a few items at a time.
    EXPECT_LT(qv_checked_state.allocations - before, 20);

    ASSERT_EQ(list.count(), columns);
    for (uint32_t number = 1; number <= columns; ++number) ASSERT_EQ(bind_list_item_at(list, number)->length, number);
}

TEST(BindList, ChangingTheRowsKeepsThoseThatRemainAndBlanksTheNew) {
    uint8_t variables[3][2] = {};
    a_bind_list list;
    ASSERT_EQ(bind_list_alloc(list, 3, 2), bind_result::ok);
    for (size_t item = 0; item < 3; ++item) {
        for (uint16_t row = 0; row < 2; ++row) list.items()[item].row(row).data = &variables[item][row];
    }
    list.clear_rows_changed();

    ASSERT_EQ(bind_list_set_rows(list, 4), bind_result::ok);
    EXPECT_TRUE(list.rows_changed());
    for (size_t item = 0; item < 3; ++item) {
        for (uint16_t row = 0; row < 4; ++row) {
            EXPECT_EQ(list.items()[item].row(row).data, row < 2 ? &variables[item][row] : nullptr);
        }
    }

    ASSERT_EQ(bind_list_set_rows(list, 1), bind_result::ok);
    // Row 1 held a pointer before the shrink, so growing again must blank it and not bring the old
    // one back.
    ASSERT_EQ(bind_list_set_rows(list, 2), bind_result::ok);
    EXPECT_EQ(list.items()[2].row(0).data, &variables[2][0]);
    EXPECT_EQ(list.items()[2].row(1).data, nullptr);
}

TEST(BindList, IsLeftEmptyWithoutMemory) {
    a_bind_list list;
    for (const int passing : {0, 1}) {
        const test::FailingAllocation failing{qv_checked_state, passing};
        EXPECT_EQ(bind_list_alloc(list, 3, 2), bind_result::out_of_memory);
        EXPECT_TRUE(list.empty());
    }

    ASSERT_EQ(bind_list_alloc(list, 3, 2), bind_result::ok);
    const test::FailingAllocation failing{qv_checked_state};
    // A failed resize gives up the old items as well, so nothing may go on using them.
    EXPECT_EQ(bind_list_set_rows(list, 9), bind_result::out_of_memory);
    EXPECT_TRUE(list.empty());
}

TEST(BindList, TheGenerationAdvancesOnceInEachUseAndWrapsToOne) {
    a_bind_list list;
    ASSERT_EQ(bind_list_alloc(list, 2, 1), bind_result::ok);
    a_bind_item& changing = list.items()[0];
    a_bind_item& other = list.items()[1];
    uint16_t seen = 0;
    EXPECT_TRUE(bind_list_changed_since(seen, list));
    bind_list_stamp(seen, list);
    EXPECT_FALSE(bind_list_changed_since(seen, list));

    EXPECT_EQ(bind_list_next_generation(list, changing), bind_result::ok);
    EXPECT_EQ(bind_list_next_generation(list, other), bind_result::ok);
    // Two changes without a stamp between them share one generation.
    EXPECT_EQ(other.stamp, seen + 1);
    EXPECT_TRUE(bind_list_changed_since(seen, list));

    // Stamping after each change lets the next one advance, until seen is 65535 while other still
    // carries 2.
    for (bind_list_stamp(seen, list); seen < UINT16_MAX; bind_list_stamp(seen, list)) {
        ASSERT_EQ(bind_list_next_generation(list, changing), bind_result::ok);
    }
    EXPECT_EQ(other.stamp, 2);
    // No number follows 65535, so both items go back to 1, and a user that noted 65535 still sees
    // a change.
    EXPECT_EQ(bind_list_next_generation(list, changing), bind_result::all_stale);
    EXPECT_EQ(changing.stamp, 1);
    EXPECT_EQ(other.stamp, 1);
    EXPECT_TRUE(bind_list_changed_since(seen, list));
}

}  // namespace
}  // namespace qv
