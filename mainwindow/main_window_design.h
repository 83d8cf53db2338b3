// The designs of the main window frmTorvane and the progress window
// frmAccessingDB, as data for the front ends (see design/form_design.h).
#pragma once

#include <array>
#include <cstddef>

#include "design/form_design.h"

namespace torvane {

// The controls and menu items of frmTorvane; `window` is the form itself.
// A front end may use these values as its control identifiers.
enum class MainControl {
    window,
    fraUserFilters,
    chkNetwork,
    chkRemote,
    chkConcurrent,
    chkTemplate,
    chkWebViewer,
    chkWebOnly,
    chkRetired,
    lblUserNameFilter,
    txtUsernameFilter,
    fraGroupFilters,
    chkAccount,
    chkContact,
    chkOpportunity,
    fraResults,
    lblCountAccount,
    lblCountContact,
    lblCountOpportunity,
    cmdExportToExcel,
    fraMain,
    lstUsers,
    flxGroups,
    mnuFile,
    mnuExcel,
    divider,
    mnuExit,
    mnuTools,
    mnuConfigure,
    mnuAccessReview,
    mnuAsOf,
    mnuBackToNow,
    lblAsOf,
    cmdBackToNow,
};

// While a recording is shown the window adds a strip of this height above
// the design's client area, the banner: lblAsOf names the recording and
// cmdBackToNow returns to the live database. Their rectangles lie above the
// design's origin (negative tops), in that strip; every other control moves
// down by the strip's height, and the resize rule runs on the height left
// below it.
inline constexpr float kAsOfBannerTwips = 480.0f;

// The user type boxes, whose clicks reload the user list after a pause, and
// the family boxes, which narrow the grid.
inline constexpr std::array<MainControl, 7> kUserTypeBoxes{
    MainControl::chkNetwork,  MainControl::chkRemote,    MainControl::chkConcurrent,
    MainControl::chkTemplate, MainControl::chkWebViewer, MainControl::chkWebOnly,
    MainControl::chkRetired};
inline constexpr std::array<MainControl, 3> kFamilyBoxes{
    MainControl::chkAccount, MainControl::chkContact, MainControl::chkOpportunity};

// Caption "Torvane", client area 11520 × 11880 twips, sizable, minimise and
// maximise buttons, the program's icon. The resize rule (layout.h) then
// moves fraMain, flxGroups, lstUsers and fraResults.
extern const FormDesign kMainWindowForm;
// In creation order: each frame before the controls inside it, the menus
// last, each menu before its items. The tab order follows `tabIndex` over the
// controls that take focus.
extern const std::array<ControlDesign<MainControl>, 33> kMainWindowDesign;

// The progress window: no handlers of its own.
enum class ProgressControl { window, Label1, Label2 };
// Caption "Torvane", client area 4965 × 990 twips, fixed frame, no minimise
// or maximise button, the program's icon.
extern const FormDesign kProgressWindowForm;
extern const std::array<ControlDesign<ProgressControl>, 2> kProgressWindowDesign;

// The progress window of the access review (Tools, "Access review…"): what
// it does, how far it has gone, and Cancel, which Esc and the close box
// press too. It stands over the main window, which takes no input meanwhile.
enum class ReviewProgressControl { window, lblStatus, prgReview, cmdCancel };
// Caption "Access review", client area 4965 × 1395 twips, fixed frame, no
// minimise or maximise button.
extern const FormDesign kReviewProgressForm;
extern const std::array<ControlDesign<ReviewProgressControl>, 3> kReviewProgressDesign;

}  // namespace torvane
