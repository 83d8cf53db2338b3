// The design of the window "Who can see this group…" (see
// design/form_design.h): a name filter with its label, the export button,
// the grid of users and the count of rows shown, and how they follow the
// window's size.
#pragma once

#include <array>

#include "design/form_design.h"

namespace torvane {

enum class WhoCanSeeControl { window, lblNameFilter, txtNameFilter, cmdExport, flxUsers, lblCount };

// Caption "Who can see this group" until the group is known; client area
// 13500 × 7200 twips, sizable.
extern const FormDesign kWhoCanSeeForm;
// At the design size; whoCanSeeLayout places them for any other.
extern const std::array<ControlDesign<WhoCanSeeControl>, 5> kWhoCanSeeDesign;

// The grid's columns: last name, first name, usercode, type, route, and the
// user's id, which names the row but is not for reading (width 0).
inline constexpr std::array<float, 6> kWhoCanSeeColumnTwips{1600, 1600, 1600, 1600, 3600, 0};

// Where the controls go in a client area of `width` × `height` twips: the
// filter box and the grid take the width the label and the button leave,
// the grid takes the height, the count stays under it. Nothing is sized
// below zero in a window shrunk past its controls.
struct WhoCanSeeLayout {
    TwipRect txtNameFilter;
    TwipRect cmdExport;
    TwipRect flxUsers;
    TwipRect lblCount;
};
WhoCanSeeLayout whoCanSeeLayout(float width, float height);

}  // namespace torvane
