// The behaviour of the main window frmTorvane, free of any toolkit: start-up,
// the user list and its filters, the group view, the header-click sort, the
// export, the Configuration command and the handler at the event loop. It
// drives a MainWindowView; the Qt and the Windows windows only display and
// forward their events to the handlers here, which carry the contract names.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/database.h"
#include "grid/grid_data.h"
#include "mainwindow/main_prompts.h"
#include "mainwindow/main_window_view.h"
#include "mainwindow/review_writer.h"
#include "visibility/queries.h"
#include "mainwindow/sort_state.h"
#include "spreadsheet/spreadsheet_app.h"
#include "visibility/user_list.h"
#include "settings/config.h"

namespace torvane {

// What the window reaches outside itself. Null prompts mean the message boxes
// and the settings dialog of the view.
struct MainWindowServices {
    ConnectionFactory makeConnection = createConnection;
    SpreadsheetAppFactory makeSpreadsheetApp = createSpreadsheetApp;
    ConfigPrompts* configPrompts = nullptr;
    MainPrompts* mainPrompts = nullptr;
    // The access review's report; without one, Tools, "Access review…" is
    // disabled. Not owned: it outlives the window.
    ReviewReportWriter* reviewWriter = nullptr;
};

// One entry of lstUsers: its text as shown, and the names of its row, which
// the text alone cannot give back ("Everybody" keeps none).
struct UserListItem {
    std::string text;
    std::optional<RowNames> names;
};

// The filter timer's delays.
inline constexpr int kTypeBoxDelayMs = 600;
inline constexpr int kNameBoxDelayMs = 300;

class MainWindowLogic {
  public:
    explicit MainWindowLogic(MainWindowView& view, MainWindowServices services = {});
    // Terminate: releases the spreadsheet application first, then the
    // settings and with them the connection. The view must not call in
    // any more.
    ~MainWindowLogic();
    MainWindowLogic(const MainWindowLogic&) = delete;
    MainWindowLogic& operator=(const MainWindowLogic&) = delete;

    // The start-up sequence, run before the window is ever shown. False when
    // the user gave up on the connection settings: the view has been told to
    // unload and the program ends. Any other error is raised to the caller
    // (main's own trap reports it).
    bool load();

    // --- events, forwarded by the front end ---
    // Each but Form_Resize runs inside `handle`: no error leaves them.

    // The resize rule on the window's current outer size in twips; the front
    // end skips it while the window is minimised.
    void Form_Resize(float outerWidthTwips, float outerHeightTwips);
    // Click of any of the seven user type boxes.
    void userTypeBox_Click();
    // Every change of txtUsernameFilter's text.
    void txtUsernameFilter_Change();
    void filterTimer_Timer();
    // The current entry of lstUsers changed (read from the view).
    void lstUsers_Click();
    // Click of chkAccount, chkContact or chkOpportunity.
    void familyBox_Click();
    // A click in flxGroups at the grid's MouseRow and MouseCol (row 0 is the
    // header row; -1 beside every cell).
    void flxGroups_Click(int mouseRow, int mouseCol);
    void mnuExcel_Click();
    void cmdExportToExcel_Click();
    void mnuConfigure_Click();
    void mnuExit_Click();
    // Tools, "Access review…": asks where to save the report, builds it under
    // the review's progress window and opens it in the browser. A cancel or
    // a failure leaves nothing at the chosen path (a failure is said).
    void mnuAccessReview_Click();
    // Cancel (or Esc, or the close box) of the review's progress window:
    // the report stops at its next step.
    void cmdReviewCancel_Click();
    // Whether the access review is being built (its progress window shown).
    bool reviewRunning() const { return reviewRunning_; }

    // The handler at the event loop: runs `handler`; whatever it raises is
    // shown as the run-time error report, and the program ends. While the
    // access review is built an event that reaches the window anyway runs
    // nothing: the connection is the review's.
    void handle(const std::function<void()>& handler);

    // Requests of the view about one grid row: the view asks with the row
    // number of flxGroups() (row 0 is the header row).

    // The tooltip of that row for the entry whose groups the grid shows;
    // empty off the data rows, before the start-up and after an error.
    std::string flxGroups_ToolTip(int row);
    // "Who can see this group…" on that row: the view is asked to show the
    // window with every user who sees the group; nothing off the data rows.
    void mnuWhoCanSee_Click(int row);
    // The export button of that window, with the window's cells as shown.
    void cmdWhoCanSeeExport_Click(const GridData& cells);
    // Whether there is a spreadsheet application to export to.
    bool canExport() const { return static_cast<bool>(xlApp_); }

    // --- what the front end shows, and tests read ---

    // The cells of the group grid.
    GridData& flxGroups() { return flxGroups_; }
    const GridData& flxGroups() const { return flxGroups_; }
    // The entries of lstUsers as the view was last given them.
    const std::vector<UserListItem>& userEntries() const { return entries_; }
    const SortState& sortState() const { return sort_; }
    // Empty before load and after the terminate.
    config* appConfig() { return appConfig_.get(); }

  private:
    void armFilterTimer(int milliseconds);
    // The export of the main grid and of a who-can-see window alike.
    void exportCells(const GridData& cells);
    void loadUsers();
    void loadGroups(const NameParts& name);
    std::string lookupUserCode(const NameParts& name);
    NameParts currentNames() const;
    NameParts shownNames() const;
    std::string shownText(const FieldValue& value) const;
    std::string dateFieldText(const FieldValue& value) const;
    void showUserEntries();
    void endWithRunTimeError(const RaisedError& error);

    MainWindowView& view_;
    MainWindowServices services_;
    std::unique_ptr<ConfigPrompts> ownConfigPrompts_;
    std::unique_ptr<MainPrompts> ownMainPrompts_;
    ConfigPrompts& configPrompts_;
    MainPrompts& mainPrompts_;

    std::unique_ptr<config> appConfig_;
    DispatchRef xlApp_;
    bool filterTimerPending_ = false;
    bool ended_ = false;
    bool reviewRunning_ = false;
    bool reviewCancelled_ = false;
    SortState sort_;
    GridData flxGroups_;
    std::vector<UserListItem> entries_;
};

}  // namespace torvane
