#include "mainwindow/layout.h"

#include <algorithm>

namespace torvane {

namespace {
float notNegative(float v) {
    return std::max(v, 0.0f);
}
}  // namespace

MainWindowLayout layoutMainWindow(float width, float height) {
    MainWindowLayout l;
    l.windowWidth = width;
    l.windowHeight = height;
    if (l.windowWidth < kMinWindowWidth) {
        l.windowWidth = kMinWindowWidth;
        l.windowResized = true;
    }
    if (l.windowHeight < kMinWindowHeight) {
        l.windowHeight = kRestoredWindowHeight;
        l.windowResized = true;
    }
    // Each size reads the one computed before it, as the rule is stated; the
    // clamping to zero happens on the way out so that a negative frame height
    // still shrinks its children by the full margin.
    const float fraMainWidth = l.windowWidth - 345.0f;
    const float fraMainHeight = l.windowHeight - 2610.0f;
    l.fraMainWidth = notNegative(fraMainWidth);
    l.fraMainHeight = notNegative(fraMainHeight);
    l.flxGroupsWidth = notNegative(fraMainWidth - 2880.0f);
    l.flxGroupsHeight = notNegative(fraMainHeight - 360.0f);
    l.lstUsersHeight = notNegative(fraMainHeight - 360.0f);
    l.fraResultsWidth = notNegative(l.windowWidth - 7545.0f);
    return l;
}

}  // namespace torvane
