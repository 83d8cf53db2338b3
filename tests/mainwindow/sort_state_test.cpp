/*
 * Checks which key column and sort setting a click on the grid's header gives. Most tests hand a
 * list of clicks to `play`, which sends them to one SortState, so each expected result depends on
 * the clicks before it.
 */
#include "mainwindow/sort_state.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

struct Click {
    int row, col;
    bool sorts;
    int keyColumn;
    int16_t setting;
};

void play(const std::vector<Click>& clicks) {
    SortState state;
    int step = 0;
    for (const auto& c : clicks) {
        SCOPED_TRACE(::testing::Message() << "click " << step++);
        const auto r = state.headerClick(c.row, c.col);
        ASSERT_EQ(r.has_value(), c.sorts);
        // A click that sorts nothing has no result to compare, so its keyColumn and setting go
        // unread.
        if (!r) continue;
        EXPECT_EQ(r->keyColumn, c.keyColumn);
        EXPECT_EQ(r->setting, c.setting);
    }
}

TEST(SortState, StartsAtColumnZeroNotAscending) {
    SortState s;
    EXPECT_EQ(s.sortCol(), 0);
    EXPECT_FALSE(s.sortAscending());
}

TEST(SortState, FamilyTwiceGoesAscendingThenDescending) {
    play({{0, 0, true, 0, kSortStringNoCaseAscending},
          {0, 0, true, 0, kSortStringNoCaseDescending},
          {0, 0, true, 0, kSortStringNoCaseAscending}});
}

TEST(SortState, AnotherColumnStartsAscending) {
    play({{0, 1, true, 1, kSortStringNoCaseAscending},
          {0, 1, true, 1, kSortStringNoCaseDescending},
          {0, 2, true, 2, kSortStringNoCaseAscending}});
}

TEST(SortState, CreatedColumnSortsByTheHiddenKey) {
    // Column 3 sorts by column 4, yet the second click on 3 must still count as the same column
    // and turn the order round.
    play({{0, 1, true, 1, kSortStringNoCaseAscending},
          {0, 3, true, 4, kSortStringNoCaseAscending},
          {0, 3, true, 4, kSortStringNoCaseDescending}});
}

TEST(SortState, DataRowClicksChangeNothing) {
    // Uses the state directly, because `play` does not show the column and direction that must
    // stay untouched.
    SortState s;
    EXPECT_FALSE(s.headerClick(1, 2));
    EXPECT_FALSE(s.headerClick(7, 0));
    EXPECT_EQ(s.sortCol(), 0);
    EXPECT_FALSE(s.sortAscending());
    // The first header click after them still starts ascending.
    const auto r = s.headerClick(0, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->setting, kSortStringNoCaseAscending);
}

}  // namespace
}  // namespace torvane
