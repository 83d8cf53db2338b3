/*
 * Asks the user for a moment, taking and returning UTC seconds but showing local time. The
 * constructor fills the picker from the question; ask() then shows the window and runs a modal
 * loop until finish() sets done_. onMessage() calls finish() for OK, Cancel and the close box, and
 * picked_ carries the answer back to ask().
 */
#include "mainwindow/win32/frmAsOf_win.h"

#include "settings/win32/frmConfig_win.h"

namespace torvane {

namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochIn1601 = 116444736000000000LL;

int idOf(AsOfControl c) {
    return winui::kFirstControlId + static_cast<int>(c);
}

}  // namespace

SYSTEMTIME localSystemTime(int64_t utcSeconds) {
    // A FILETIME counts 100-nanosecond ticks from 1601, ten million to the second, so 0 seconds
    // becomes 116444736000000000.
    const int64_t ticks = utcSeconds * 10000000LL + kEpochIn1601;
    FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc{}, local{};
    FileTimeToSystemTime(&ft, &utc);
    SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    return local;
}

int64_t utcSecondsOf(const SYSTEMTIME& local) {
    SYSTEMTIME utc{};
    TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc);
    FILETIME ft{};
    SystemTimeToFileTime(&utc, &ft);
    const int64_t ticks =
        (static_cast<int64_t>(ft.dwHighDateTime) << 32) | static_cast<int64_t>(ft.dwLowDateTime);
    // Whole-number division drops any part of a second.
    return (ticks - kEpochIn1601) / 10000000LL;
}

WinAsOfDialog::WinAsOfDialog(HWND owner, const MomentQuestion& question) : owner_(owner) {
    createWindow(kAsOfDialogForm, owner, true);
    buildFrom(kAsOfDialogDesign);
    winui::Control::of(controlWindow(AsOfControl::lblRange)).setText(question.range);
    // The picker works to the minute, as the recordings are named.
    auto toMinute = [](SYSTEMTIME t) {
        t.wSecond = 0;
        t.wMilliseconds = 0;
        return t;
    };
    const auto picker = winui::DateTimePickerCtrl::of(controlWindow(AsOfControl::dtpMoment));
    // The lower limit is cut to the minute as the picked time is: with an earliest moment of
    // 02:00:30, a pick of 02:00:00 would otherwise fall below the range. The upper limit can keep
    // its seconds.
    picker.setRange(toMinute(localSystemTime(question.earliest)), localSystemTime(question.latest));
    picker.setTime(toMinute(localSystemTime(question.initial)));
    // Enter presses OK wherever the focus is.
    SendMessageW(hwnd(), DM_SETDEFID, static_cast<WPARAM>(idOf(AsOfControl::cmdOK)), 0);
    SendMessageW(controlWindow(AsOfControl::cmdOK), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

std::optional<int64_t> WinAsOfDialog::ask() {
    // Cleared for each showing, or a second call would start with the last one's end flag and
    // answer.
    done_ = false;
    picked_.reset();
    // Centred over its owner.
    RECT owner{}, own{};
    if (owner_) GetWindowRect(owner_, &owner);
    GetWindowRect(hwnd(), &own);
    const int width = own.right - own.left, height = own.bottom - own.top;
    // Half the spare width goes on each side: an owner from 100 to 900 and a dialog 300 wide give
    // a left edge of 350.
    SetWindowPos(hwnd(), nullptr, owner.left + ((owner.right - owner.left) - width) / 2,
                 owner.top + ((owner.bottom - owner.top) - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd(), SW_SHOW);
    SetFocus(controlWindow(AsOfControl::dtpMoment));
    runModalLoop(hwnd(), owner_, done_);
    ShowWindow(hwnd(), SW_HIDE);
    return picked_;
}

void WinAsOfDialog::finish(bool ok) {
    // On Cancel picked_ stays empty, as ask() left it.
    if (ok) {
        picked_ = utcSecondsOf(
            winui::DateTimePickerCtrl::of(controlWindow(AsOfControl::dtpMoment)).time());
    }
    done_ = true;
}

LRESULT WinAsOfDialog::onMessage(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            // Enter comes as IDOK (or the default button's id), Esc as IDCANCEL.
            if (id == IDOK || (id == idOf(AsOfControl::cmdOK) && HIWORD(wp) == BN_CLICKED)) {
                finish(true);
                return 0;
            }
            if (id == IDCANCEL ||
                (id == idOf(AsOfControl::cmdCancel) && HIWORD(wp) == BN_CLICKED)) {
                finish(false);
                return 0;
            }
            break;
        }
        case WM_CLOSE:
            // Answered here without passing the message on, so the close box only ends the loop
            // and ask() hides the window.
            finish(false);
            return 0;
        default:
            break;
    }
    return Form::onMessage(message, wp, lp);
}

}  // namespace torvane
