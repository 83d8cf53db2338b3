/*
 * Shows who can see one group in a window of its own, with a name filter, a count and an export
 * button. The constructor builds the controls over the grid inside rows_, so a filter or header
 * click changes the rows first and then refreshes the list. Typing only restarts a timer, whose
 * WM_TIMER leads to applyFilter. Closing hides the window and reports once through
 * closedCallback_; destroying it is left to the owner.
 */
#include "mainwindow/win32/frmWhoCanSee_win.h"

#include "mainwindow/main_window_logic.h"

namespace torvane {

namespace {

constexpr UINT_PTR kFilterTimerId = 1;
using C = WhoCanSeeControl;

int idOf(C c) {
    return static_cast<int>(c);
}

}  // namespace

WinWhoCanSeeWindow::WinWhoCanSeeWindow(HWND owner, std::unique_ptr<WhoCanSee> rows, bool canExport,
                                       std::function<void(const GridData&)> exportGrid,
                                       std::function<void()> closed)
    : rows_(std::move(rows)),
      exportGrid_(std::move(exportGrid)),
      closedCallback_(std::move(closed)) {
    createWindow(kWhoCanSeeForm, owner);
    buildFrom(kWhoCanSeeDesign, &rows_->grid());
    SetWindowTextW(hwnd(), winui::wide(rows_->caption()).c_str());
    for (size_t col = 0; col < kWhoCanSeeColumnTwips.size(); ++col)
        listView_->setColumnWidth(static_cast<int>(col), kWhoCanSeeColumnTwips[col]);
    // A header click reaches the rows as a click on row 0 of that column; the refresh then shows
    // the result.
    listView_->onHeaderClick = [this](int col) {
        rows_->click(0, col);
        listView_->refresh();
    };
    any(idOf(C::cmdExport)).setEnabled(canExport && exportGrid_);
    showCount();
    layOut();
}

WinWhoCanSeeWindow::~WinWhoCanSeeWindow() = default;

void WinWhoCanSeeWindow::show() {
    ShowWindow(hwnd(), SW_SHOWNORMAL);
    UpdateWindow(hwnd());
    SetFocus(control(idOf(C::txtNameFilter)));
}

void WinWhoCanSeeWindow::applyFilter() {
    rows_->setNameFilter(any(idOf(C::txtNameFilter)).text());
    listView_->refresh();
    // Goes back to the top after filtering. An empty result has no item 0 to scroll to.
    if (ListView_GetItemCount(listView_->hwnd()) > 0)
        ListView_EnsureVisible(listView_->hwnd(), 0, FALSE);
    showCount();
}

void WinWhoCanSeeWindow::showCount() {
    any(idOf(C::lblCount)).setText(rows_->countText());
}

void WinWhoCanSeeWindow::layOut() {
    if (!listView_) return;  // sized before its controls are made
    RECT client{};
    GetClientRect(hwnd(), &client);
    const UINT d = dpi();
    // The layout is worked out in twips, 1440 to the inch: a client 600 pixels wide is 9000 twips
    // at 96 DPI but 6000 at 144.
    const auto l = whoCanSeeLayout(static_cast<float>(winui::pixelsToTwips(client.right, d)),
                                   static_cast<float>(winui::pixelsToTwips(client.bottom, d)));
    any(idOf(C::txtNameFilter)).place(l.txtNameFilter);
    any(idOf(C::cmdExport)).place(l.cmdExport);
    any(idOf(C::flxUsers)).place(l.flxUsers);
    any(idOf(C::lblCount)).place(l.lblCount);
}

void WinWhoCanSeeWindow::onDpiChanged() {
    layOut();
}

// closed_ is set before the callback runs, so a repeated request returns at once and the owner
// hears of the closing only once.
void WinWhoCanSeeWindow::close() {
    if (closed_) return;
    closed_ = true;
    KillTimer(hwnd(), kFilterTimerId);
    ShowWindow(hwnd(), SW_HIDE);
    if (closedCallback_) closedCallback_();
}

LRESULT WinWhoCanSeeWindow::onMessage(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_COMMAND: {
            const int id = static_cast<int>(LOWORD(wp)) - winui::kFirstControlId;
            const int code = HIWORD(wp);
            if (LOWORD(wp) == IDCANCEL) {
                // Escape, as in any window that only shows.
                close();
                return 0;
            }
            if (closed_) return 0;
            if (id == idOf(C::txtNameFilter) && code == EN_CHANGE) {
                // As in the user list: the filter applies once typing pauses;
                // setting the timer again starts its interval afresh.
                SetTimer(hwnd(), kFilterTimerId, static_cast<UINT>(kNameBoxDelayMs), nullptr);
                return 0;
            }
            if (id == idOf(C::cmdExport) && code == BN_CLICKED) {
                if (exportGrid_) exportGrid_(rows_->grid());
                return 0;
            }
            break;
        }
        case WM_TIMER:
            if (wp == kFilterTimerId) {
                // A Windows timer repeats until killed, so this makes one filter run per pause. A
                // tick already queued can outlive the KillTimer in close, hence the test of
                // closed_.
                KillTimer(hwnd(), kFilterTimerId);
                if (!closed_) applyFilter();
                return 0;
            }
            break;
        case WM_SIZE:
            // A minimized window reports a client size of zero, so the controls keep their places.
            if (wp != SIZE_MINIMIZED) layOut();
            break;
        case WM_CLOSE:
            close();
            return 0;
        default:
            break;
    }
    return Form::onMessage(message, wp, lp);
}

}  // namespace torvane
