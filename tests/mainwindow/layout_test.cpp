/*
 * Checks the layout arithmetic of two windows, in twips, by calling the layout functions with
 * plain sizes. The main window's rule takes the outside size, replaces a width or height that is
 * too small, reports that in windowResized, and sizes the controls from the result. The rule for
 * the window of who can see a group takes the client size and returns one rectangle per control,
 * which is compared with the design table.
 */
#include "mainwindow/layout.h"

#include "mainwindow/who_can_see_design.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

// The window as designed: 11640 × 12585 twips outside.
constexpr float kDesignWidth = 11640.0f;
constexpr float kDesignHeight = 12585.0f;

// Each expected size is the window's less a fixed amount. The outer frame is 11640 - 345 = 11295
// wide and 12585 - 2610 = 9975 high; the grid and the list are 360 lower than the frame, 9615.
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

// The controls follow the corrected width, not the 5000 passed in: the results frame gets 7545 -
// 7545 = 0 and the grid 7545 - 3225 = 4320. The height is left as it was.
TEST(LayoutRule, NarrowingBelowTheMinimumSpringsBackTo7545) {
    const auto l = layoutMainWindow(5000.0f, kDesignHeight);
    EXPECT_TRUE(l.windowResized);
    EXPECT_FLOAT_EQ(l.windowWidth, 7545.0f);
    EXPECT_FLOAT_EQ(l.windowHeight, kDesignHeight);
    EXPECT_FLOAT_EQ(l.fraResultsWidth, 0.0f);
    EXPECT_FLOAT_EQ(l.flxGroupsWidth, 4320.0f);
    EXPECT_FLOAT_EQ(l.fraMainWidth, 7200.0f);
}

// The height that triggers the correction differs from the one restored. At 2970 the frame is 2970
// - 2610 = 360 high, which leaves exactly 0 for the grid and the list.
TEST(LayoutRule, LoweringBelow2610RestoresTo2970) {
    const auto l = layoutMainWindow(kDesignWidth, 2000.0f);
    EXPECT_TRUE(l.windowResized);
    EXPECT_FLOAT_EQ(l.windowHeight, 2970.0f);
    EXPECT_FLOAT_EQ(l.fraMainHeight, 360.0f);
    EXPECT_FLOAT_EQ(l.flxGroupsHeight, 0.0f);
    EXPECT_FLOAT_EQ(l.lstUsersHeight, 0.0f);
}

// In this band the window keeps its height, but the grid's share, height - 2970, is negative: at
// 2700 it would be -270, so it is held at 0. The frame itself still follows the height.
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

// Both limits are themselves allowed, so the comparisons must be strict. Each of the two sizes
// checked comes out at exactly 0 here.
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

// Width and height are both too small here, and one call has to correct both.
TEST(LayoutRule, ZeroSizedWindowDoesNotFail) {
    const auto l = layoutMainWindow(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(l.windowWidth, 7545.0f);
    EXPECT_FLOAT_EQ(l.windowHeight, 2970.0f);
}

// The window of who can see a group: its design is the layout at the design
// size; more room goes to the filter box and the grid; a window shrunk past
// its controls sizes nothing below zero and keeps the count under the grid.
TEST(WhoCanSeeLayout, FollowsTheWindowFromItsDesign) {
    using C = WhoCanSeeControl;
    // Whole rectangles are compared for exact equality, so the layout at the design's client size
    // must reproduce each position and size without rounding differences.
    const auto design = whoCanSeeLayout(kWhoCanSeeForm.clientWidth, kWhoCanSeeForm.clientHeight);
    EXPECT_EQ(design.txtNameFilter, designOf(kWhoCanSeeDesign, C::txtNameFilter).rect);
    EXPECT_EQ(design.cmdExport, designOf(kWhoCanSeeDesign, C::cmdExport).rect);
    EXPECT_EQ(design.flxUsers, designOf(kWhoCanSeeDesign, C::flxUsers).rect);
    EXPECT_EQ(design.lblCount, designOf(kWhoCanSeeDesign, C::lblCount).rect);

    // The two increments differ so that a mix-up of width and height would show. The export button
    // keeps its width and moves right as the filter box widens; the count moves down by what the
    // grid gains in height.
    const auto bigger =
        whoCanSeeLayout(kWhoCanSeeForm.clientWidth + 1000, kWhoCanSeeForm.clientHeight + 500);
    EXPECT_FLOAT_EQ(bigger.txtNameFilter.width, design.txtNameFilter.width + 1000);
    EXPECT_FLOAT_EQ(bigger.cmdExport.left, design.cmdExport.left + 1000);
    EXPECT_FLOAT_EQ(bigger.cmdExport.width, design.cmdExport.width);
    EXPECT_FLOAT_EQ(bigger.flxUsers.width, design.flxUsers.width + 1000);
    EXPECT_FLOAT_EQ(bigger.flxUsers.height, design.flxUsers.height + 500);
    EXPECT_FLOAT_EQ(bigger.lblCount.top, design.lblCount.top + 500);
    EXPECT_FLOAT_EQ(bigger.flxUsers.top, design.flxUsers.top);

    const auto tiny = whoCanSeeLayout(300, 200);
    for (const TwipRect& r : {tiny.txtNameFilter, tiny.cmdExport, tiny.flxUsers, tiny.lblCount}) {
        EXPECT_GE(r.width, 0);
        EXPECT_GE(r.height, 0);
    }
    // Sizes of zero or more do not rule out overlap, so the order is checked too: the count starts
    // no higher than the grid's bottom edge, and the button never lies left of the filter box's
    // left edge.
    EXPECT_GE(tiny.lblCount.top, tiny.flxUsers.top + tiny.flxUsers.height);
    EXPECT_GE(tiny.cmdExport.left, tiny.txtNameFilter.left);
}

}  // namespace
}  // namespace torvane
