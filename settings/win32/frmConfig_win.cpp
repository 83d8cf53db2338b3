/*
 * Puts the settings dialog and the message boxes on screen with Win32 calls. A dialog run is a
 * message loop on a flag: runModal hands the config to the logic, shows the window and pumps
 * messages, onMessage passes button clicks to the logic, and close or WM_CLOSE sets done_, which
 * ends the loop. The window is then hidden, not destroyed, after the owner has been enabled again.
 */
#include "settings/win32/frmConfig_win.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

namespace torvane {

namespace {

int idOf(ConfigControl c) {
    return static_cast<int>(c);
}

}  // namespace

// `done` is a reference because handlers dispatched from inside the loop change it; it is read
// again before each wait.
void runModalLoop(HWND window, HWND owner, const bool& done) {
    // Only an owner this call disabled is enabled again, so a loop nested over the same owner
    // leaves it disabled for the outer one.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    MSG msg;
    while (!done && IsWindow(window)) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // A quit asked inside the loop is for the outer loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // -1 is a failure and leaves no message to dispatch.
        if (got < 0) break;
        // A message handled here as dialog navigation must not be dispatched a second time.
        if (IsDialogMessageW(window, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (ownerWasEnabled) {
        // Enabling comes before the caller hides the window: with the owner still disabled,
        // Windows would activate some other window.
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
}

WinConfigDialog::WinConfigDialog(HWND owner) : owner_(owner), logic_(*this) {
    createWindow(kConfigDialogForm, owner);
    buildFrom(kConfigDialogDesign);
}

void WinConfigDialog::runModal(config& cfg) {
    logic_.setConfig(cfg);
    // An earlier run leaves the flag true, and the loop would then end before its first message.
    done_ = false;
    ShowWindow(hwnd(), SW_SHOW);
    SetFocus(control(idOf(ConfigControl::txtServer)));
    runModalLoop(hwnd(), owner_, done_);
    ShowWindow(hwnd(), SW_HIDE);
}

std::string WinConfigDialog::text(ConfigControl box) const {
    return any(idOf(box)).text();
}

void WinConfigDialog::setText(ConfigControl box, const std::string& text) {
    any(idOf(box)).setText(text);
}

std::string WinConfigDialog::askHistoryFile(const std::string& current) {
    if (historyFileChooser_) return historyFileChooser_(current);
    // The filter is pairs of texts, each ended by a nul, the list by another.
    std::wstring filter =
        winui::wide(std::string(kHistoryFilterName) + " (" + kHistoryPattern + ")");
    // Appending a literal stops at its nul, so each nul is pushed by hand; the one that closes the
    // list is the terminator c_str() supplies.
    filter.push_back(L'\0');
    filter += winui::wide(kHistoryPattern);
    filter.push_back(L'\0');
    filter += L"All files (*.*)";
    filter.push_back(L'\0');
    filter += L"*.*";
    filter.push_back(L'\0');
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring start = winui::wide(current);
    // At most 32767 characters are copied, so the last element stays nul; a longer path is cut.
    std::copy_n(start.begin(), std::min(start.size(), file.size() - 1), file.begin());
    const std::wstring title = winui::wide(kHistoryBrowseTitle);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrDefExt = L"torvane-history";
    // A save dialog that asks nothing of a file that exists: the history may
    // be one to open or one the first recording makes.
    ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // Zero means cancelled or failed; both give the empty text.
    if (!GetSaveFileNameW(&ofn)) return {};
    return winui::narrow(file.data());
}

void WinConfigDialog::close() {
    done_ = true;
}

LRESULT WinConfigDialog::onMessage(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_COMMAND:
            // IDOK and IDCANCEL, which Enter and Esc send, press neither button.
            if (HIWORD(wp) == BN_CLICKED) {
                const int id = LOWORD(wp) - winui::kFirstControlId;
                if (id == idOf(ConfigControl::cmdOK)) logic_.cmdOK_Click();
                if (id == idOf(ConfigControl::cmdCancel)) logic_.cmdCancel_Click();
                if (id == idOf(ConfigControl::cmdBrowse)) logic_.cmdBrowse_Click();
            }
            return 0;
        // Answered here because the default handling of WM_CLOSE destroys the window, which
        // runModal still has to hide.
        case WM_CLOSE:
            // The close box closes without touching the settings, as Cancel.
            done_ = true;
            return 0;
        default:
            return Form::onMessage(message, wp, lp);
    }
}

void WinSettingsFrontEnd::showConfigDialog(config& cfg) {
    WinConfigDialog dialog(owner_);
    dialog.runModal(cfg);
}

MessageAnswer WinMessageBoxes::showMessage(const Message& message) {
    UINT type = MB_TASKMODAL;
    switch (message.buttons) {
        case MessageButtons::ok:
            type |= MB_OK;
            break;
        case MessageButtons::okCancel:
            type |= MB_OKCANCEL;
            break;
        case MessageButtons::yesNo:
            type |= MB_YESNO;
            break;
    }
    if (message.icon == MessageIcon::warning) type |= MB_ICONWARNING;
    if (message.icon == MessageIcon::critical) type |= MB_ICONERROR;
    std::string text = message.text;
    if (!message.detail.empty()) text += "\r\n\r\n" + message.detail;
    // A hidden owner is replaced by none; MB_TASKMODAL then still blocks this thread's other
    // top-level windows.
    const int answer =
        MessageBoxW(owner_ && IsWindowVisible(owner_) ? owner_ : nullptr, winui::wide(text).c_str(),
                    winui::wide(message.title).c_str(), type);
    switch (answer) {
        case 0:  // the box could not be shown: nobody said go on
            return message.buttons == MessageButtons::ok      ? MessageAnswer::ok
                   : message.buttons == MessageButtons::yesNo ? MessageAnswer::no
                                                              : MessageAnswer::cancel;
        case IDCANCEL:
            // A box with only OK has one possible answer, so a cancel counts as ok there.
            return message.buttons == MessageButtons::ok ? MessageAnswer::ok
                                                         : MessageAnswer::cancel;
        case IDYES:
            return MessageAnswer::yes;
        case IDNO:
            return MessageAnswer::no;
        default:
            return MessageAnswer::ok;
    }
}

}  // namespace torvane
