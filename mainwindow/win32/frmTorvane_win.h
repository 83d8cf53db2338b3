// The Windows front end of the main window frmTorvane and of the progress
// window frmAccessingDB: built from their designs, they show what
// MainWindowLogic tells them and forward every event to its handler of the
// same name.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mainwindow/main_window_logic.h"
#include "mainwindow/main_window_view.h"
#include "mainwindow/win32/frmWhoCanSee_win.h"
#include "settings/win32/frmConfig_win.h"
#include "winui/form.h"

namespace torvane {

class WinProgressWindow final : public winui::Form {
  public:
    explicit WinProgressWindow(HWND owner);
};

// frmAccessingDB on a thread of its own, which creates, paints and destroys
// it: a top-level window like any other, but the thread that hides it is not
// the one that goes on to show the main window. Under Wine on an X display
// without a window manager, hiding a window with a caption keeps the hiding
// thread waiting 2 s for a manager to withdraw it; that wait now delays
// nobody.
class ProgressWindowThread {
  public:
    // Returns once the window is on screen and painted.
    ProgressWindowThread();
    // Closes the window if it is open and waits for the thread to end.
    ~ProgressWindowThread();
    ProgressWindowThread(const ProgressWindowThread&) = delete;
    ProgressWindowThread& operator=(const ProgressWindowThread&) = delete;

    // Has the thread destroy the window; returns once it is off the screen.
    void close();
    // The window while it is open, else null.
    HWND hwnd() const { return open_ ? window_ : nullptr; }

  private:
    std::thread thread_;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
    bool open_ = false;
};

// The access review's progress window, owned by the main window: Cancel, Esc
// and the close box call `cancel`; it goes only when the owner destroys it.
class WinReviewProgressWindow final : public winui::Form {
  public:
    WinReviewProgressWindow(HWND owner, std::function<void()> cancel);
    void setPercent(int percent) const;
    HWND controlWindow(ReviewProgressControl c) const { return control(static_cast<int>(c)); }

  private:
    LRESULT onMessage(UINT message, WPARAM wp, LPARAM lp) override;
    std::function<void()> cancel_;
};

class WinMainWindow final : public winui::Form, public MainWindowView {
  public:
    WinMainWindow();
    ~WinMainWindow() override;

    // Builds the controls over the behaviour's grid store and forwards the
    // events to it from now on. Before load.
    void attach(MainWindowLogic& logic);
    // Shows the window after a successful load.
    void show(int how = SW_SHOWNORMAL);
    // Runs the message loop until the window is unloaded or the program ends;
    // gives the program's exit status.
    int runMessageLoop();
    // One message of the loop, as runMessageLoop handles it: shortcuts, Tab
    // between controls, then the window procedures.
    void dispatch(MSG& msg);

    // For tests: the windows as the user sees them.
    HWND controlWindow(MainControl c) const { return control(static_cast<int>(c)); }
    HWND progressWindow() const { return progress_ ? progress_->hwnd() : nullptr; }
    WinReviewProgressWindow* reviewProgressWindow() const { return reviewProgress_.get(); }
    // How a file is opened in the browser: the system's ShellExecuteW "open"
    // unless a test puts a recorder in its place.
    void setFileOpener(std::function<bool(const std::wstring&)> opener) {
        opener_ = std::move(opener);
    }
    bool menuItemEnabled(MainControl c) const { return menuEnabled(static_cast<int>(c)); }
    bool unloaded() const { return unloaded_; }
    int exitStatus() const { return exitStatus_; }
    bool hourglass() const { return hourglass_; }
    // The tip window of the group grid's rows.
    HWND groupTipWindow() const { return listView_ ? listView_->tipWindow() : nullptr; }
    // The open windows of who can see a group, oldest first.
    std::vector<WinWhoCanSeeWindow*> whoCanSeeWindows() const;

    // MainWindowView
    bool isTicked(MainControl box) const override;
    std::string text(MainControl control) const override;
    void setText(MainControl control, const std::string& text) override;
    void setEnabled(MainControl control, bool enabled) override;
    void setUserEntries(const std::vector<std::string>& entries) override;
    int currentUserIndex() const override;
    void gridChanged(GridChange change) override;
    void setGridColWidth(int col, int twips) override;
    void setGridColAlignment(int col, int alignment) override;
    std::string localeDateText(const DateTime& value, bool withTime) const override;
    void setMousePointer(MousePointer pointer) override;
    void startFilterTimer(int milliseconds) override;
    void stopFilterTimer() override;
    void applyLayout(const MainWindowLayout& layout) override;
    void showProgressWindow() override;
    void closeProgressWindow() override;
    void doEvents() override;
    std::string askSavePath(const SaveFileQuestion& question) override;
    void showReviewProgress() override;
    void setReviewProgress(int percent) override;
    void closeReviewProgress() override;
    bool openInBrowser(const std::string& path) override;
    void unload() override;
    void endProgram() override;
    void showConfigDialog(config& cfg) override;
    MessageAnswer showMessage(const Message& message) override;
    void showWhoCanSee(std::unique_ptr<WhoCanSee> rows) override;

  private:
    LRESULT onMessage(UINT message, WPARAM wp, LPARAM lp) override;
    void onDpiChanged() override;
    void command(int id, int code);
    void resizeRule();
    void groupRowMenu(int row, POINT screen);
    void closeWhoCanSeeWindows();

    MainWindowLogic* logic_ = nullptr;
    WinSettingsFrontEnd settings_;
    std::unique_ptr<ProgressWindowThread> progress_;
    std::unique_ptr<WinReviewProgressWindow> reviewProgress_;
    std::function<bool(const std::wstring&)> opener_;
    std::vector<std::unique_ptr<WinWhoCanSeeWindow>> whoCanSee_;
    bool hourglass_ = false;
    bool unloaded_ = false;
    bool ended_ = false;
    int exitStatus_ = 0;
};

}  // namespace torvane
