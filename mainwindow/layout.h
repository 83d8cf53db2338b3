// The resize rule of the main window, kept free of Qt so the arithmetic can be
// checked on its own. Everything is in twips on the window's OUTER size
// (frame, title bar and menu bar included), in single precision as the window
// system stores these sizes.
#pragma once

#include "design/form_design.h"

namespace torvane {

struct MainWindowLayout {
    float windowWidth = 0;   // outer width after the minimum is enforced
    float windowHeight = 0;  // outer height after the minimum is enforced
    bool windowResized = false;
    float fraMainWidth = 0;
    float fraMainHeight = 0;
    float flxGroupsWidth = 0;
    float flxGroupsHeight = 0;
    float lstUsersHeight = 0;
    float fraResultsWidth = 0;
    // The same sizes as whole rectangles, each relative to its container,
    // with the positions of the design: what a front end applies.
    TwipRect fraMain;
    TwipRect flxGroups;
    TwipRect lstUsers;
    TwipRect fraResults;
};

inline constexpr float kMinWindowWidth = 7545.0f;
// A window lower than kMinWindowHeight springs back to kRestoredWindowHeight,
// which is deliberately taller than the threshold.
inline constexpr float kMinWindowHeight = 2610.0f;
inline constexpr float kRestoredWindowHeight = 2970.0f;

// Sizes of the controls for an outer window of width × height twips. A window
// between 2610 and 2970 twips high would give the grid and the list negative
// heights; those (and any other negative size) are reported as zero.
MainWindowLayout layoutMainWindow(float width, float height);

}  // namespace torvane
