#include "mainwindow/win32/frmTorvane_win.h"

#include "mainwindow/win32/frmAsOf_win.h"

#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <future>
#include <memory>
#include <vector>

namespace torvane {

namespace {

constexpr UINT_PTR kFilterTimerId = 1;
// Posted when a window of who can see a group was closed: it is destroyed
// once its own messages are over.
constexpr UINT kClosedWindowMessage = WM_APP + 1;

// The enum's value serves as the control id; onMessage takes kFirstControlId off the id in
// WM_COMMAND to get back to it.
int idOf(MainControl c) {
    return static_cast<int>(c);
}

bool isOneOf(int id, const auto& boxes) {
    return std::find_if(boxes.begin(), boxes.end(),
                        [id](MainControl c) { return idOf(c) == id; }) != boxes.end();
}

std::string localeText(bool time, const SYSTEMTIME& st) {
    wchar_t buffer[128] = {};
    const int n = time ? GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &st, nullptr, buffer, 128)
                       : GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr,
                                         buffer, 128, nullptr);
    // The returned length counts the closing null character, hence n - 1; 0 means the call failed
    // and gives empty text.
    return n > 0 ? winui::narrow(std::wstring_view(buffer, static_cast<size_t>(n - 1))) : "";
}

// The user's documents folder, where the save dialog starts; empty when
// the system has none.
std::wstring documentsFolder() {
    PWSTR path = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path))) return {};
    const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(path, &CoTaskMemFree);
    return owned.get();
}

bool shellOpen(const std::wstring& path) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

}  // namespace

WinProgressWindow::WinProgressWindow(HWND owner) {
    createWindow(kProgressWindowForm, owner, true);
    buildFrom(kProgressWindowDesign);
}

namespace {
// Sent to the progress window's thread: show the window, then paint it.
constexpr UINT kShowProgressMessage = WM_APP + 2;
}  // namespace

ProgressWindowThread::ProgressWindowThread() {
    std::promise<HWND> made;
    made_ = made.get_future();
    shown_ = shownPromise_.get_future();
    thread_ = std::thread([this, made = std::move(made)]() mutable {
        std::unique_ptr<WinProgressWindow> progress;
        try {
            progress = std::make_unique<WinProgressWindow>(nullptr);
        } catch (...) {
            made.set_exception(std::current_exception());
            return;
        }
        // The thread's message queue exists once it has a window: what the
        // other thread posts from now on cannot be lost.
        threadId_ = GetCurrentThreadId();
        HWND window = progress->hwnd();
        made.set_value(window);
        if (!window) return;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.hwnd == nullptr && msg.message == kShowProgressMessage) {
                ShowWindow(window, SW_SHOWNORMAL);
                shownPromise_.set_value();
                UpdateWindow(window);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        progress.reset();
    });
}

ProgressWindowThread::~ProgressWindowThread() {
    close();
    if (!waited_) {
        try {
            waitUntilMade();
        } catch (...) {
            // Never shown: nobody is told it could not be made.
        }
    }
    if (window_ && threadId_) PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    if (thread_.joinable()) thread_.join();
}

void ProgressWindowThread::waitUntilMade() {
    waited_ = true;
    window_ = made_.get();
}

void ProgressWindowThread::show() {
    if (used_) return;
    used_ = true;
    try {
        waitUntilMade();
    } catch (...) {
        thread_.join();
        throw;
    }
    if (!window_) return;
    PostThreadMessageW(threadId_, kShowProgressMessage, 0, 0);
    shown_.wait();
    open_ = true;
}

void ProgressWindowThread::close() {
    if (!open_) return;
    open_ = false;
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    // Destroying a window hides it first; the main window is shown only
    // once this one is off the screen.
    while (IsWindowVisible(window_)) Sleep(1);
}

WinReviewProgressWindow::WinReviewProgressWindow(HWND owner, std::function<void()> cancel)
    : cancel_(std::move(cancel)) {
    createWindow(kReviewProgressForm, owner, true);
    buildFrom(kReviewProgressDesign);
    setPercent(0);
}

void WinReviewProgressWindow::setPercent(int percent) const {
    winui::ProgressCtrl::of(controlWindow(ReviewProgressControl::prgReview)).setPercent(percent);
}

LRESULT WinReviewProgressWindow::onMessage(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_COMMAND: {
            // Esc comes as IDCANCEL; Enter (IDOK) stops nothing by accident.
            const int id = static_cast<int>(LOWORD(wp));
            const int cancelId =
                winui::kFirstControlId + static_cast<int>(ReviewProgressControl::cmdCancel);
            if (id == IDCANCEL || (id == cancelId && HIWORD(wp) == BN_CLICKED)) {
                if (cancel_) cancel_();
                return 0;
            }
            break;
        }
        case WM_CLOSE:
            // The window goes when the review has stopped, not before.
            if (cancel_) cancel_();
            return 0;
        default:
            break;
    }
    return Form::onMessage(message, wp, lp);
}

WinMainWindow::WinMainWindow() : opener_(shellOpen) {
    createWindow(kMainWindowForm, nullptr);
    settings_.setOwner(hwnd());
    // The progress window is made on its thread while this one's controls
    // are: after this window, whose making (the thread's first window, its
    // display connection) the other would only slow down.
    progress_ = std::make_unique<ProgressWindowThread>();
}

WinMainWindow::~WinMainWindow() {
    logic_ = nullptr;
    reviewProgress_.reset();
    whoCanSee_.clear();
    progress_.reset();
}

void WinMainWindow::attach(MainWindowLogic& logic) {
    buildFrom(kMainWindowDesign, &logic.flxGroups());
    // From here on: the resize rule runs once, below, not also for each
    // size the window took while it was built.
    logic_ = &logic;
    // The banner waits for a recording to be shown.
    ShowWindow(controlWindow(MainControl::lblAsOf), SW_HIDE);
    ShowWindow(controlWindow(MainControl::cmdBackToNow), SW_HIDE);
    if (listView_) {
        listView_->onHeaderClick = [this](int col) {
            if (logic_) logic_->flxGroups_Click(0, col);
        };
        listView_->onCellClick = [this](int row, int col) {
            if (logic_) logic_->flxGroups_Click(row, col);
        };
        // A data row's tip names the routes; its context menu opens the
        // window of who can see the group.
        listView_->enableRowTips([this](int row) {
            return logic_ && !unloaded_ && !ended_ ? logic_->flxGroups_ToolTip(row) : std::string();
        });
        listView_->onContextMenu = [this](int row, POINT screen) { groupRowMenu(row, screen); };
    }
    resizeRule();
}

void WinMainWindow::show(int how) {
    ShowWindow(hwnd(), how);
    UpdateWindow(hwnd());
}

int WinMainWindow::runMessageLoop() {
    MSG msg;
    while (!unloaded_ && !ended_) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop. The result is
        // exitStatus_, not the number carried by WM_QUIT.
        if (got <= 0) break;
        dispatch(msg);
    }
    return exitStatus_;
}

void WinMainWindow::dispatch(MSG& msg) {
    // Tab, Escape and the access keys in the windows of who can see. Their
    // handles are taken first: what the message runs may open another.
    if (reviewProgress_) {
        HWND progress = reviewProgress_->hwnd();
        if (msg.hwnd == progress || IsChild(progress, msg.hwnd))
            if (IsDialogMessageW(progress, &msg)) return;
    }
    std::vector<HWND> open;
    for (const auto& w : whoCanSee_)
        if (!w->closed()) open.push_back(w->hwnd());
    for (HWND window : open) {
        if (IsWindow(window) && (msg.hwnd == window || IsChild(window, msg.hwnd)))
            if (IsDialogMessageW(window, &msg)) return;
    }
    if (hwnd() && (msg.hwnd == hwnd() || IsChild(hwnd(), msg.hwnd))) {
        // Ctrl+C and Ctrl+X in a text box are Copy and Cut, as the user
        // expects there; the menu's shortcuts take them everywhere else.
        const bool editKey = msg.message == WM_KEYDOWN &&
                             (msg.wParam == 'C' || msg.wParam == 'X') &&
                             (GetKeyState(VK_CONTROL) & 0x8000);
        wchar_t cls[16] = {};
        GetClassNameW(msg.hwnd, cls, 16);
        const bool inEdit = lstrcmpiW(cls, WC_EDITW) == 0;
        if (!(editKey && inEdit) && accelerators() &&
            TranslateAcceleratorW(hwnd(), accelerators(), &msg))
            return;
        if (IsDialogMessageW(hwnd(), &msg)) return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

// ------------------------------------------------------------------ the view

bool WinMainWindow::isTicked(MainControl box) const {
    return checkbox(idOf(box)).checked();
}

std::string WinMainWindow::text(MainControl c) const {
    return any(idOf(c)).text();
}

void WinMainWindow::setText(MainControl c, const std::string& text) {
    if (c == MainControl::window) {
        SetWindowTextW(hwnd(), winui::wide(text).c_str());
        return;
    }
    any(idOf(c)).setText(text);
}

void WinMainWindow::setEnabled(MainControl c, bool enabled) {
    if (designOf(kMainWindowDesign, c).kind == ControlKind::menuItem) {
        setMenuEnabled(idOf(c), enabled);
        return;
    }
    any(idOf(c)).setEnabled(enabled);
}

void WinMainWindow::setStatusText(MainControl item, const std::string& text) {
    statusTexts_[idOf(item)] = text;
}

void WinMainWindow::menuSelected(int id, UINT flags) {
    // The menu closed (0xFFFF with no menu), a submenu's title or an item
    // without a text: the bar goes.
    auto it = statusTexts_.find(id);
    const bool closed = flags == 0xFFFF;
    if (closed || (flags & MF_POPUP) || it == statusTexts_.end() || it->second.empty()) {
        if (statusBar_) ShowWindow(statusBar_, SW_HIDE);
        return;
    }
    if (!statusBar_) {
        // One pane of text over the window's foot, for the menu's time only.
        statusBar_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | SBARS_TOOLTIPS, 0, 0, 0,
                                     0, hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
        int whole = -1;
        SendMessageW(statusBar_, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&whole));
    }
    SendMessageW(statusBar_, SB_SETTEXTW, 0,
                 reinterpret_cast<LPARAM>(winui::wide(it->second).c_str()));
    SendMessageW(statusBar_, WM_SIZE, 0, 0);
    SetWindowPos(statusBar_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void WinMainWindow::setUserEntries(const std::vector<std::string>& entries) {
    listBox(idOf(MainControl::lstUsers)).assign(entries);
}

int WinMainWindow::currentUserIndex() const {
    return listBox(idOf(MainControl::lstUsers)).currentIndex();
}

void WinMainWindow::gridChanged(GridChange change) {
    if (!listView_) return;
    listView_->refresh();
    // Only a reload brings the first row into view; an empty list has no row 0 to show.
    if (change == GridChange::reloaded && ListView_GetItemCount(listView_->hwnd()) > 0)
        ListView_EnsureVisible(listView_->hwnd(), 0, FALSE);
}

void WinMainWindow::setGridColWidth(int col, int twips) {
    if (listView_) listView_->setColumnWidth(col, twips);
}

void WinMainWindow::setGridColAlignment(int col, int alignment) {
    // A list-view aligns a whole column, left, centre or right; the grid's
    // vertical part has no counterpart on a single line.
    if (!listView_) return;
    LVCOLUMNW column{};
    column.mask = LVCF_FMT;
    const int horizontal = alignment / 3;
    column.fmt = alignment == 9 || horizontal == 0 ? LVCFMT_LEFT
                 : horizontal == 1                 ? LVCFMT_CENTER
                                                   : LVCFMT_RIGHT;
    if (col <= 0) return;
    // Set only when it changes: the list-view on screen paints again for each.
    LVCOLUMNW current{};
    current.mask = LVCF_FMT;
    if (ListView_GetColumn(listView_->hwnd(), col, &current) &&
        (current.fmt & LVCFMT_JUSTIFYMASK) == column.fmt)
        return;
    ListView_SetColumn(listView_->hwnd(), col, &column);
}

std::string WinMainWindow::localeDateText(const DateTime& v, bool withTime) const {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(v.year);
    st.wMonth = static_cast<WORD>(v.month);
    st.wDay = static_cast<WORD>(v.day);
    st.wHour = static_cast<WORD>(v.hour);
    st.wMinute = static_cast<WORD>(v.minute);
    st.wSecond = static_cast<WORD>(v.second);
    std::string text = localeText(false, st);
    if (withTime) {
        text += ' ';
        text += localeText(true, st);
    }
    return text;
}

void WinMainWindow::setMousePointer(MousePointer pointer) {
    // The flag outlives this call because Windows asks for the cursor again with WM_SETCURSOR as
    // the mouse moves; without it the hourglass would soon be lost.
    hourglass_ = pointer == MousePointer::hourglass;
    SetCursor(LoadCursorW(nullptr, hourglass_ ? IDC_WAIT : IDC_ARROW));
}

void WinMainWindow::startFilterTimer(int milliseconds) {
    // Setting the timer again starts its interval afresh.
    SetTimer(hwnd(), kFilterTimerId, static_cast<UINT>(milliseconds), nullptr);
}

void WinMainWindow::stopFilterTimer() {
    KillTimer(hwnd(), kFilterTimerId);
}

void WinMainWindow::applyLayout(const MainWindowLayout& l) {
    // The window gets its new size before the controls inside it. The controls receive only a
    // width and a height here.
    if (l.windowResized) setOuterSizeTwips(l.windowWidth, l.windowHeight);
    resizeControl(idOf(MainControl::fraMain), l.fraMain.width, l.fraMain.height);
    resizeControl(idOf(MainControl::flxGroups), l.flxGroups.width, l.flxGroups.height);
    resizeControl(idOf(MainControl::lstUsers), l.lstUsers.width, l.lstUsers.height);
    resizeControl(idOf(MainControl::fraResults), l.fraResults.width, l.fraResults.height);
}

void WinMainWindow::showProgressWindow() {
    // The window made at start-up, or a new one for a later showing.
    if (!progress_ || progress_->used()) {
        progress_.reset();
        progress_ = std::make_unique<ProgressWindowThread>();
    }
    progress_->show();
}

void WinMainWindow::closeProgressWindow() {
    // The thread ends on its own; it is joined when the main window goes.
    if (progress_) progress_->close();
}

// Handles the messages waiting now and returns, so handlers may run in the middle of the caller's
// work.
void WinMainWindow::doEvents() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // PeekMessageW has removed the quit message, so it is posted again for the loop
            // outside to find.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        dispatch(msg);
    }
}

std::string WinMainWindow::askSavePath(const SaveFileQuestion& q) {
    // The filter is pairs of texts, each ended by a nul, the list by another.
    std::wstring filter = winui::wide(q.filterName + " (" + q.pattern + ")");
    filter.push_back(L'\0');
    filter += winui::wide(q.pattern);
    filter.push_back(L'\0');
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring name = winui::wide(q.fileName);
    std::copy_n(name.begin(), std::min(name.size(), file.size() - 1), file.begin());
    const std::wstring folder = documentsFolder();
    const std::wstring title = winui::wide(q.title);
    const std::wstring extension = winui::wide(q.extension);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrDefExt = extension.c_str();
    // The dialog asks before it gives back a file that exists.
    ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                OFN_NOREADONLYRETURN | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&ofn)) return {};
    return winui::narrow(file.data());
}

void WinMainWindow::showReviewProgress() {
    reviewProgress_ = std::make_unique<WinReviewProgressWindow>(hwnd(), [this] {
        if (logic_) logic_->cmdReviewCancel_Click();
    });
    HWND progress = reviewProgress_->hwnd();
    // Centred over the main window, which (with the windows of who can see)
    // takes no input until the review is over, as under a modal dialog.
    RECT owner{}, own{};
    GetWindowRect(hwnd(), &owner);
    GetWindowRect(progress, &own);
    const int width = own.right - own.left, height = own.bottom - own.top;
    SetWindowPos(progress, nullptr, owner.left + ((owner.right - owner.left) - width) / 2,
                 owner.top + ((owner.bottom - owner.top) - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EnableWindow(hwnd(), FALSE);
    for (const auto& w : whoCanSee_) EnableWindow(w->hwnd(), FALSE);
    ShowWindow(progress, SW_SHOWNORMAL);
    UpdateWindow(progress);
    SetFocus(reviewProgress_->controlWindow(ReviewProgressControl::cmdCancel));
}

void WinMainWindow::setReviewProgress(int percent) {
    if (reviewProgress_) reviewProgress_->setPercent(percent);
}

void WinMainWindow::closeReviewProgress() {
    if (!reviewProgress_) return;
    // Enabled first, so that the activation goes back to the main window.
    EnableWindow(hwnd(), TRUE);
    for (const auto& w : whoCanSee_) EnableWindow(w->hwnd(), TRUE);
    reviewProgress_.reset();
}

bool WinMainWindow::openInBrowser(const std::string& path) {
    return opener_ && opener_(winui::wide(path));
}

void WinMainWindow::showAsOfBanner(bool shown) {
    bannerShown_ = shown;
    setTopInsetTwips(shown ? kAsOfBannerTwips : 0.0);
    const int show = shown ? SW_SHOWNA : SW_HIDE;
    ShowWindow(controlWindow(MainControl::lblAsOf), show);
    ShowWindow(controlWindow(MainControl::cmdBackToNow), show);
    // Hidden with the focus on it, the button would leave the keyboard nowhere.
    if (!shown && GetFocus() == controlWindow(MainControl::cmdBackToNow))
        SetFocus(controlWindow(MainControl::lstUsers));
    resizeRule();
    InvalidateRect(hwnd(), nullptr, TRUE);
}

std::optional<int64_t> WinMainWindow::askMoment(const MomentQuestion& question) {
    WinAsOfDialog dialog(hwnd(), question);
    asOfDialog_ = dialog.hwnd();
    const std::optional<int64_t> picked = dialog.ask();
    asOfDialog_ = nullptr;
    return picked;
}

void WinMainWindow::unload() {
    if (unloaded_) return;
    unloaded_ = true;
    stopFilterTimer();
    closeProgressWindow();
    closeWhoCanSeeWindows();
    ShowWindow(hwnd(), SW_HIDE);
    PostQuitMessage(exitStatus_);
}

void WinMainWindow::endProgram() {
    ended_ = true;
    exitStatus_ = 1;
    stopFilterTimer();
    closeProgressWindow();
    closeWhoCanSeeWindows();
    ShowWindow(hwnd(), SW_HIDE);
    PostQuitMessage(1);
}

void WinMainWindow::showConfigDialog(config& cfg) {
    settings_.showConfigDialog(cfg);
}

MessageAnswer WinMainWindow::showMessage(const Message& message) {
    return settings_.showMessage(message);
}

void WinMainWindow::showWhoCanSee(std::unique_ptr<WhoCanSee> rows) {
    // Nothing opens without rows or before attach. The window takes over the rows, and whether
    // export is possible is asked once, at opening.
    if (!rows || !logic_) return;
    auto window = std::make_unique<WinWhoCanSeeWindow>(
        hwnd(), std::move(rows), logic_->canExport(),
        [this](const GridData& cells) {
            if (logic_ && !unloaded_ && !ended_) logic_->cmdWhoCanSeeExport_Click(cells);
        },
        [this] { PostMessageW(hwnd(), kClosedWindowMessage, 0, 0); });
    window->show();
    whoCanSee_.push_back(std::move(window));
}

// The pointers are still owned by whoCanSee_ and hold only until a closed window is erased on
// kClosedWindowMessage, so don't keep them across messages.
std::vector<WinWhoCanSeeWindow*> WinMainWindow::whoCanSeeWindows() const {
    std::vector<WinWhoCanSeeWindow*> open;
    for (const auto& w : whoCanSee_)
        if (!w->closed()) open.push_back(w.get());
    return open;
}

void WinMainWindow::closeWhoCanSeeWindows() {
    // Hidden now, destroyed later: this may run inside one of their messages
    // (an export that ends the program).
    for (const auto& w : whoCanSee_) w->close();
}

// ----------------------------------------------------------------- messages

void WinMainWindow::groupRowMenu(int row, POINT screen) {
    if (!logic_ || unloaded_ || ended_) return;
    if (winui::popupMenu(hwnd(), screen, {kWhoCanSeeMenuText}) == 0)
        logic_->mnuWhoCanSee_Click(row);
}

void WinMainWindow::resizeRule() {
    // A minimised window's size says nothing about the layout, so the controls keep their last
    // one.
    if (!logic_ || IsIconic(hwnd())) return;
    logic_->Form_Resize(static_cast<float>(outerWidthTwips()),
                        static_cast<float>(outerHeightTwips()));
}

void WinMainWindow::onDpiChanged() {
    resizeRule();
}

void WinMainWindow::command(int id, int code) {
    if (!logic_ || unloaded_ || ended_) return;
    using C = MainControl;
    if (id == idOf(C::mnuExcel)) return logic_->mnuExcel_Click();
    if (id == idOf(C::mnuExit)) return logic_->mnuExit_Click();
    if (id == idOf(C::mnuConfigure)) return logic_->mnuConfigure_Click();
    if (id == idOf(C::mnuAccessReview)) return logic_->mnuAccessReview_Click();
    if (id == idOf(C::mnuAsOf)) return logic_->mnuAsOf_Click();
    if (id == idOf(C::mnuBackToNow)) return logic_->mnuBackToNow_Click();
    if (code == BN_CLICKED && id == idOf(C::cmdBackToNow)) return logic_->cmdBackToNow_Click();
    if (code == BN_CLICKED && isOneOf(id, kUserTypeBoxes)) return logic_->userTypeBox_Click();
    if (code == BN_CLICKED && isOneOf(id, kFamilyBoxes)) return logic_->familyBox_Click();
    if (code == BN_CLICKED && id == idOf(C::cmdExportToExcel))
        return logic_->cmdExportToExcel_Click();
    if (code == EN_CHANGE && id == idOf(C::txtUsernameFilter))
        return logic_->txtUsernameFilter_Change();
    if (code == LBN_SELCHANGE && id == idOf(C::lstUsers)) return logic_->lstUsers_Click();
}

LRESULT WinMainWindow::onMessage(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_COMMAND: {
            const int id = static_cast<int>(LOWORD(wp)) - winui::kFirstControlId;
            command(id, HIWORD(wp));
            return 0;
        }
        case WM_TIMER:
            if (wp == kFilterTimerId) {
                KillTimer(hwnd(), kFilterTimerId);
                if (logic_ && !unloaded_ && !ended_) logic_->filterTimer_Timer();
                return 0;
            }
            break;
        case WM_SIZE:
            if (wp != SIZE_MINIMIZED) resizeRule();
            if (statusBar_) SendMessageW(statusBar_, WM_SIZE, 0, 0);
            break;
        case WM_MENUSELECT:
            menuSelected(static_cast<int>(LOWORD(wp)) - winui::kFirstControlId, HIWORD(wp));
            return 0;
        case WM_EXITMENULOOP:
            if (statusBar_) ShowWindow(statusBar_, SW_HIDE);
            return 0;
        case kClosedWindowMessage:
            std::erase_if(whoCanSee_, [](const auto& w) { return w->closed(); });
            return 0;
        case WM_SETCURSOR:
            if (hourglass_) {
                SetCursor(LoadCursorW(nullptr, IDC_WAIT));
                return TRUE;
            }
            break;
        case WM_CLOSE:
            // The close box unloads the window at once, without a question.
            if (logic_) {
                logic_->mnuExit_Click();
            } else {
                unload();
            }
            return 0;
        default:
            break;
    }
    return Form::onMessage(message, wp, lp);
}

}  // namespace torvane
