#include "mainwindow/layout.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

// The window as designed: 11640 × 12585 twips outside.
constexpr float kDesignWidth = 11640.0f;
constexpr float kDesignHeight = 12585.0f;

TEST(LayoutRule, DesignSizeGivesTheDesignedControls) {
    const auto l = layoutMainWindow(kDesignWidth, kDesignHeight);
    EXPECT_FALSE(l.windowResized);
    EXPECT_FLOAT_EQ(l.fraMainWidth, 11295.0f);
    EXPECT_FLOAT_EQ(l.fraMainHeight, 9975.0f);
    EXPECT_FLOAT_EQ(l.flxGroupsWidth, 8415.0f);
    EXPECT_FLOAT_EQ(l.flxGroupsHeight, 9615.0f);
    EXPECT_FLOAT_EQ(l.lstUsersHeight, 9615.0f);
    EXPECT_FLOAT_EQ(l.fraResultsWidth, 4095.0f);
}

TEST(LayoutRule, NarrowingBelowTheMinimumSpringsBackTo7545) {
    const auto l = layoutMainWindow(5000.0f, kDesignHeight);
    EXPECT_TRUE(l.windowResized);
    EXPECT_FLOAT_EQ(l.windowWidth, 7545.0f);
    EXPECT_FLOAT_EQ(l.windowHeight, kDesignHeight);
    EXPECT_FLOAT_EQ(l.fraResultsWidth, 0.0f);
    EXPECT_FLOAT_EQ(l.flxGroupsWidth, 4320.0f);
    EXPECT_FLOAT_EQ(l.fraMainWidth, 7200.0f);
}

TEST(LayoutRule, LoweringBelow2610RestoresTo2970) {
    const auto l = layoutMainWindow(kDesignWidth, 2000.0f);
    EXPECT_TRUE(l.windowResized);
    EXPECT_FLOAT_EQ(l.windowHeight, 2970.0f);
    EXPECT_FLOAT_EQ(l.fraMainHeight, 360.0f);
    EXPECT_FLOAT_EQ(l.flxGroupsHeight, 0.0f);
    EXPECT_FLOAT_EQ(l.lstUsersHeight, 0.0f);
}

TEST(LayoutRule, HeightsBetween2610And2970ClampToZero) {
    for (float h : {2610.0f, 2700.0f, 2969.0f}) {
        SCOPED_TRACE(h);
        const auto l = layoutMainWindow(kDesignWidth, h);
        EXPECT_FALSE(l.windowResized);
        EXPECT_FLOAT_EQ(l.windowHeight, h);
        EXPECT_FLOAT_EQ(l.fraMainHeight, h - 2610.0f);
        EXPECT_FLOAT_EQ(l.flxGroupsHeight, 0.0f);
        EXPECT_FLOAT_EQ(l.lstUsersHeight, 0.0f);
    }
}

TEST(LayoutRule, ExactlyAtTheMinimumNothingSpringsBack) {
    const auto l = layoutMainWindow(7545.0f, 2610.0f);
    EXPECT_FALSE(l.windowResized);
    EXPECT_FLOAT_EQ(l.fraMainHeight, 0.0f);
    EXPECT_FLOAT_EQ(l.fraResultsWidth, 0.0f);
}

TEST(LayoutRule, GrowingByThousandGrowsFramesGridAndListByThousand) {
    const auto before = layoutMainWindow(kDesignWidth, kDesignHeight);
    const auto after = layoutMainWindow(kDesignWidth + 1000.0f, kDesignHeight + 1000.0f);
    EXPECT_FLOAT_EQ(after.fraMainWidth - before.fraMainWidth, 1000.0f);
    EXPECT_FLOAT_EQ(after.flxGroupsWidth - before.flxGroupsWidth, 1000.0f);
    EXPECT_FLOAT_EQ(after.fraResultsWidth - before.fraResultsWidth, 1000.0f);
    EXPECT_FLOAT_EQ(after.fraMainHeight - before.fraMainHeight, 1000.0f);
    EXPECT_FLOAT_EQ(after.flxGroupsHeight - before.flxGroupsHeight, 1000.0f);
    EXPECT_FLOAT_EQ(after.lstUsersHeight - before.lstUsersHeight, 1000.0f);
}

TEST(LayoutRule, ZeroSizedWindowDoesNotFail) {
    const auto l = layoutMainWindow(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(l.windowWidth, 7545.0f);
    EXPECT_FLOAT_EQ(l.windowHeight, 2970.0f);
}

}  // namespace
}  // namespace torvane
