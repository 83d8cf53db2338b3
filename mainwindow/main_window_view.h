// What the main window's behaviour (MainWindowLogic) needs of a front end:
// the controls read and written by their contract names, the user list, the
// group grid, the pointer, the one-shot filter timer, the progress window,
// the save dialog, the review's progress window and the browser, the
// message boxes and the settings dialog. Plain C++: the Qt window and the
// Windows window implement it; the behaviour tests record it.
//
// The front end only displays and forwards: it builds its controls from
// kMainWindowDesign, and forwards every event to the MainWindowLogic handler
// of the same name. No call of this interface raises an event back into the
// behaviour (filling the list raises no Click, for instance).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "database/database.h"
#include "grid/grid_data.h"
#include "mainwindow/group_routes.h"
#include "mainwindow/layout.h"
#include "mainwindow/main_prompts.h"
#include "mainwindow/main_window_design.h"
#include "settings/config_dialog.h"

namespace torvane {

// The mouse pointer values of the window.
enum class MousePointer { normal = 0, hourglass = 11 };

// How the cells of the group grid changed since the view last showed them.
enum class GridChange {
    reloaded,  // any change: rows, texts, header; show the store as it now stands
    sorted,    // the same rows in another order; keep the scroll position
};

class MainWindowView : public SettingsFrontEnd {
  public:
    // --- controls by name ---

    // Whether one of the ten check boxes is ticked.
    virtual bool isTicked(MainControl box) const = 0;
    // The text of txtUsernameFilter, UTF-8.
    virtual std::string text(MainControl control) const = 0;
    // A label's text or a frame's caption (lblCount..., fraResults), UTF-8.
    virtual void setText(MainControl control, const std::string& text) = 0;
    // mnuExcel and cmdExportToExcel.
    virtual void setEnabled(MainControl control, bool enabled) = 0;

    // --- lstUsers ---

    // Replaces every entry; afterwards no entry is current or selected. An
    // empty list is allowed (after a time-out the user did not retry). The
    // behaviour keeps what else it needs of each entry (its row's names).
    virtual void setUserEntries(const std::vector<std::string>& entries) = 0;
    // The current entry, -1 when there is none.
    virtual int currentUserIndex() const = 0;

    // --- flxGroups ---
    // The cells live in MainWindowLogic::flxGroups(), a GridData the front
    // end's grid shows (row 0 is the header row). The behaviour changes them
    // inside its handlers and then calls gridChanged; until then the view
    // reads no row it has not been told of (paint later, not at once).

    virtual void gridChanged(GridChange change) = 0;
    // Column width in twips (0 hides the column) and alignment of the data
    // cells (0 left top ... 8 right bottom, 9 general), as the grid has them.
    virtual void setGridColWidth(int col, int twips) = 0;
    virtual void setGridColAlignment(int col, int alignment) = 0;

    // "Who can see this group…": a window of its own over `rows`, which it
    // keeps. A front end without that window yet ignores the request (and
    // offers no such command).
    virtual void showWhoCanSee(std::unique_ptr<WhoCanSee> rows) { rows.reset(); }

    // A date as the platform writes one for the user's locale: the short
    // date, followed by the time of day when `withTime`.
    virtual std::string localeDateText(const DateTime& value, bool withTime) const = 0;

    // --- the window ---

    virtual void setMousePointer(MousePointer pointer) = 0;
    // The one-shot filterTimer: arming it drops a pending tick. When it fires,
    // the front end calls MainWindowLogic::filterTimer_Timer once.
    virtual void startFilterTimer(int milliseconds) = 0;
    virtual void stopFilterTimer() = 0;
    // The sizes the resize rule gives, in twips: the outer size of the window
    // when `layout.windowResized`, and the four rectangles.
    virtual void applyLayout(const MainWindowLayout& layout) = 0;
    // frmAccessingDB, modeless, while the main window is not yet shown.
    virtual void showProgressWindow() = 0;
    virtual void closeProgressWindow() = 0;
    // One pass of the pending window events, so that a new window paints
    // (and, under the review's progress window, its Cancel is heard).
    virtual void doEvents() = 0;

    // --- Tools, "Access review…" ---

    // The save dialog, modal: the full path chosen (UTF-8), empty when the
    // user cancelled. A file that exists comes back only once the user agreed
    // to replace it.
    virtual std::string askSavePath(const SaveFileQuestion& question) = 0;
    // frmReviewProgress (kReviewProgressDesign), over the main window, which
    // takes no input while it is shown. Its Cancel button, Esc and close box
    // call MainWindowLogic::cmdReviewCancel_Click; it closes only when told.
    virtual void showReviewProgress() = 0;
    // The bar at `percent`, 0 to 100.
    virtual void setReviewProgress(int percent) = 0;
    virtual void closeReviewProgress() = 0;
    // The file opened by the user's browser, without waiting for it; false
    // when the system found nothing to open it with.
    virtual bool openInBrowser(const std::string& path) = 0;
    // Unloads the main window: the program ends normally.
    virtual void unload() = 0;
    // After the run-time error report: the window goes and the program ends
    // with a failure status.
    virtual void endProgram() = 0;

    // Inherited from SettingsFrontEnd: showConfigDialog (frmConfig, modal) and
    // showMessage (every message box of the window and of the settings).
};

}  // namespace torvane
