#include "mainwindow/layout.h"

#include <algorithm>

#include "mainwindow/main_window_design.h"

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

    // Positions, and the sizes the rule leaves alone, stay as designed.
    auto designed = [](MainControl id) { return designOf(kMainWindowDesign, id).rect; };
    l.fraMain = designed(MainControl::fraMain);
    l.fraMain.width = l.fraMainWidth;
    l.fraMain.height = l.fraMainHeight;
    l.flxGroups = designed(MainControl::flxGroups);
    l.flxGroups.width = l.flxGroupsWidth;
    l.flxGroups.height = l.flxGroupsHeight;
    l.lstUsers = designed(MainControl::lstUsers);
    l.lstUsers.height = l.lstUsersHeight;
    l.fraResults = designed(MainControl::fraResults);
    l.fraResults.width = l.fraResultsWidth;
    return l;
}

}  // namespace torvane
