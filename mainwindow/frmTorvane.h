// The main window: user list with its filters, the group view of the chosen
// user, the menus, and the start-up that opens the connection and fills the
// list before the window is first shown.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "database/database.h"
#include "mainwindow/main_prompts.h"
#include "mainwindow/main_window_logic.h"
#include "mainwindow/queries.h"
#include "mainwindow/sort_state.h"
#include "mainwindow/spreadsheet_app.h"
#include "settings/config.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace torvane {

class FlexGrid;

class frmTorvane : public QMainWindow {
    Q_OBJECT
  public:
    explicit frmTorvane(MainWindowServices services = {}, QWidget* parent = nullptr);
    // Releases the spreadsheet application first, then the settings and with
    // them the connection.
    ~frmTorvane() override;

    // The start-up sequence, run before the window is ever shown. False when
    // the user gave up on the connection settings: the window must not be
    // shown and the program ends. Any other error is raised to the caller.
    bool load();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The resize rule, on the current window size.
    void applyLayout();
    void createControls();
    void createMenus();
    void setTabOrderAndBuddies();

    void loadUsers();
    void loadGroups(const NameParts& name);
    std::string lookupUserCode(const NameParts& name);
    NameParts currentNames() const;
    void armFilterTimer(int milliseconds);

    // Event handlers; each runs inside `handle`, the boundary past which no
    // error may travel into Qt's event loop.
    void filterTimer_Timer();
    void lstUsers_Click(int row);
    void familyBox_Click();
    void flxGroups_Click();
    void mnuConfigure_Click();
    void mnuExcel_Click();
    void handle(const std::function<void()>& handler);
    void endWithRunTimeError(const RaisedError& error);

    MainWindowServices services_;
    std::unique_ptr<MessageBoxes> ownMessageBoxes_;
    std::unique_ptr<ConfigPrompts> ownConfigPrompts_;
    std::unique_ptr<MainPrompts> ownMainPrompts_;
    ConfigPrompts* configPrompts_;
    MainPrompts* mainPrompts_;

    std::unique_ptr<config> appConfig;
    DispatchRef xlApp;
    QTimer filterTimer;
    SortState sort_;

    QGroupBox* fraUserFilters;
    QCheckBox* chkNetwork;
    QCheckBox* chkRemote;
    QCheckBox* chkConcurrent;
    QCheckBox* chkTemplate;
    QCheckBox* chkWebViewer;
    QCheckBox* chkWebOnly;
    QCheckBox* chkRetired;
    QLabel* lblUserNameFilter;
    QLineEdit* txtUsernameFilter;
    QGroupBox* fraGroupFilters;
    QCheckBox* chkAccount;
    QCheckBox* chkContact;
    QCheckBox* chkOpportunity;
    QGroupBox* fraResults;
    QLabel* lblCountAccount;
    QLabel* lblCountContact;
    QLabel* lblCountOpportunity;
    QPushButton* cmdExportToExcel;
    QGroupBox* fraMain;
    QListWidget* lstUsers;
    FlexGrid* flxGroups;

    QAction* mnuExcel;
    QAction* mnuExit;
    QAction* mnuConfigure;
};

}  // namespace torvane
