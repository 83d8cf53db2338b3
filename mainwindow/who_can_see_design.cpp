/*
 * Computes the window's control rectangles in twips from its client size. The same constexpr
 * function serves the design table and every later resize, so a changed distance moves the
 * controls in both.
 */
#include "mainwindow/who_can_see_design.h"

#include <algorithm>

namespace torvane {

namespace {
using C = WhoCanSeeControl;
using K = ControlKind;

constexpr float kMargin = 120;
constexpr float kLabelWidth = 1200;
constexpr float kButtonWidth = 1200;
constexpr float kButtonHeight = 360;
constexpr float kBoxHeight = 300;
constexpr float kLineHeight = 255;
constexpr float kGridTop = 600;
constexpr float kDesignWidth = 13500;
constexpr float kDesignHeight = 7200;

// Negative sizes become 0, which lets layoutFor subtract without checking each result.
constexpr TwipRect at(float left, float top, float width, float height) {
    return {left, top, std::max(0.0f, width), std::max(0.0f, height)};
}

constexpr WhoCanSeeLayout layoutFor(float width, float height) {
    WhoCanSeeLayout l;
    const float boxLeft = kMargin + kLabelWidth;
    // At the design width of 13500 the button starts at 12180 and the filter box is 10740 wide. At
    // 2000 the button stops at 1320, where the box begins, and the box's width of -120 becomes 0.
    const float buttonLeft = std::max(boxLeft, width - kMargin - kButtonWidth);
    l.txtNameFilter = at(boxLeft, kMargin, buttonLeft - kMargin - boxLeft, kBoxHeight);
    l.cmdExport = at(buttonLeft, kMargin - 30, kButtonWidth, kButtonHeight);
    // At the design height of 7200 the count stands at 6825 and the grid is 6105 high; at 500 the
    // count stops at 600 and the grid's height becomes 0.
    const float countTop = std::max(kGridTop, height - kMargin - kLineHeight);
    l.flxUsers = at(kMargin, kGridTop, width - 2 * kMargin, countTop - kMargin - kGridTop);
    l.lblCount = at(kMargin, countTop, width - 2 * kMargin, kLineHeight);
    return l;
}

constexpr WhoCanSeeLayout kAtDesign = layoutFor(kDesignWidth, kDesignHeight);
}  // namespace

const FormDesign kWhoCanSeeForm{
    "frmWhoCanSee", "Who can see this group", kDesignWidth, kDesignHeight, true, true};

WhoCanSeeLayout whoCanSeeLayout(float width, float height) {
    return layoutFor(width, height);
}

// The tab order: filter, grid, export; the label's access key reaches the box.
const std::array<ControlDesign<WhoCanSeeControl>, 5> kWhoCanSeeDesign{{
    {C::lblNameFilter,
     "lblNameFilter",
     K::label,
     C::window,
     {kMargin, kMargin + 30, kLabelWidth, kLineHeight},
     "Name &filter:",
     0},
    {C::txtNameFilter, "txtNameFilter", K::textBox, C::window, kAtDesign.txtNameFilter, "", 1},
    {C::cmdExport, "cmdExport", K::button, C::window, kAtDesign.cmdExport, "E&xport", 3},
    {C::flxUsers, "flxUsers", K::grid, C::window, kAtDesign.flxUsers, "Users who see the group", 2},
    {C::lblCount, "lblCount", K::label, C::window, kAtDesign.lblCount, "", 4},
}};

}  // namespace torvane
