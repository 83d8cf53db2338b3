// The Windows front end of the main window frmTorvane and of the progress
// window frmAccessingDB: built from their designs, they show what
// MainWindowLogic tells them and forward every event to its handler of the
// same name.
#pragma once

#include <functional>
#include <future>
#include <map>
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
// nobody. The thread makes the window, hidden, as soon as it starts, so that
// its making goes on while the main window is built.
class ProgressWindowThread {
  public:
    // Starts the thread; the window is made there, hidden.
    ProgressWindowThread();
    // Closes the window if it is open and waits for the thread to end.
    ~ProgressWindowThread();
    ProgressWindowThread(const ProgressWindowThread&) = delete;
    ProgressWindowThread& operator=(const ProgressWindowThread&) = delete;

    // Shows the window; returns once it is on screen (the thread paints it
    // meanwhile). Raises what making it raised. Once only.
    void show();
    // Has the thread destroy the window; returns once it is off the screen.
    void close();
    // The window while it is shown, else null.
    HWND hwnd() const { return open_ ? window_ : nullptr; }
    // Whether show() was called: a shown window is not shown again.
    bool used() const { return used_; }

  private:
    // Waits until the thread has made the window (or failed to).
    void waitUntilMade();

    std::thread thread_;
    std::future<HWND> made_;
    std::promise<void> shownPromise_;
    std::future<void> shown_;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
    bool waited_ = false;
    bool used_ = false;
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
    // The status bar that shows what the highlighted menu item does, or why
    // it is disabled; null until a menu item with a status text was
    // highlighted, hidden again when the menu closes.
    HWND statusBar() const { return statusBar_; }
    bool bannerShown() const { return bannerShown_; }
    // The open "As of…" dialog, null when none is.
    HWND asOfDialog() const { return asOfDialog_; }
    bool unloaded() const { return unloaded_; }
    int exitStatus() const { return exitStatus_; }
    bool hourglass() const { return hourglass_; }
    // The tip window of the group grid's rows, made when the mouse first
    // comes onto the grid.
    HWND groupTipWindow() const { return listView_ ? listView_->tipWindow() : nullptr; }
    // The open windows of who can see a group, oldest first.
    std::vector<WinWhoCanSeeWindow*> whoCanSeeWindows() const;

    // MainWindowView
    bool isTicked(MainControl box) const override;
    std::string text(MainControl control) const override;
    void setText(MainControl control, const std::string& text) override;
    void setEnabled(MainControl control, bool enabled) override;
    void setStatusText(MainControl item, const std::string& text) override;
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
    void showAsOfBanner(bool shown) override;
    std::optional<int64_t> askMoment(const MomentQuestion& question) override;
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
    void menuSelected(int id, UINT flags);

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
    // Tools, "As of…": the menu items' status texts by id, the bar that
    // shows them, the open picker and whether the banner is shown.
    std::map<int, std::string> statusTexts_;
    HWND statusBar_ = nullptr;
    HWND asOfDialog_ = nullptr;
    bool bannerShown_ = false;
};

}  // namespace torvane
