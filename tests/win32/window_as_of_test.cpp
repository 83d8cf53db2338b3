// Tools, "As of…" in the Windows program under Wine, driven by the messages
// the user's mouse and keyboard would send: the menu item's status bar, the
// system's Date and Time Picker in frmAsOf (its range and time set and read
// back by its own messages), the banner with Back to now, and the history
// file in the settings dialog with Browse…. The live database is the demo's;
// the history is held in memory, its recordings small databases of the
// embedded engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo/crm_schema.h"
#include "mainwindow/win32/frmAsOf_win.h"
#include "mainwindow/win32/frmTorvane_win.h"
// The common dialogs' control ids, after windows.h.
#include <dlgs.h>

#include "tests/mainwindow/fake_history.h"
#include "tests/win32/window_test_support.h"

namespace torvane {
namespace {

using C = MainControl;
using namespace torvane::wintest;

// 2026-06-30 02:00 and 2026-07-01 02:00:37 UTC.
constexpr int64_t kJune30 = 1782784800;
constexpr int64_t kJuly1 = 1782871237;

const char* const kHistoryPath = "Z:\\srv\\torvane\\crm.torvane-history";

// On 30 June the database held two users and two groups.
std::string june30Script() {
    return std::string(crmSchema()) + R"(
INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES
  ('SYST00000001', 'Admin', 'Administrator', 'System'),
  ('U6UJ9A000001', 'asmith', 'Smith', 'Ann'),
  ('U6UJ9A000007', 'rbaker', 'Baker', 'Rita')
GO
INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES
  ('U6UJ9A000001', 'ASMITH', 'N'),
  ('U6UJ9A000007', 'RBAKER', 'R')
GO
INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid, basedon, createdate) VALUES
  ('PG0000000001', 8, 'Account', 'All Accounts', 'SYST00000001', NULL, '2004-02-05T14:03:09'),
  ('PG0000000004', 8, 'Opportunity', 'Key Deals', 'U6UJ9A000001', NULL, '2004-12-31T23:59:59')
GO
)";
}

const std::vector<std::string> kJune30Users = {"Everybody", "Baker Rita : (1)", "Smith Ann : (2)"};

bool sameMinute(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute;
}

std::string className(HWND w) {
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    return winui::narrow(cls);
}

RECT clientRectOf(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::string statusText(HWND bar) {
    wchar_t buffer[512] = {};
    SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(buffer));
    return winui::narrow(buffer);
}

class AsOfWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX init{sizeof init, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES |
                                                   ICC_DATE_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&init);
    }
    void SetUp() override {
        histories_.addRecording(kHistoryPath, kJune30, june30Script());
        histories_.addRecording(kHistoryPath, kJuly1, june30Script());
    }
    void start(bool withHistory) {
        storeSettings(kDemoServer);
        if (withHistory) storeSetting(L"historyFile", kHistoryPath);
        MainWindowServices services;
        services.openHistory = histories_.factory();
        window_ = std::make_unique<WinMainWindow>();
        logic_ = std::make_unique<MainWindowLogic>(*window_, std::move(services));
        window_->attach(*logic_);
        ASSERT_TRUE(logic_->load());
        window_->show();
    }
    void TearDown() override {
        logic_.reset();
        window_.reset();
    }
    HWND at(C c) const { return window_->controlWindow(c); }
    void menu(C item) {
        SendMessageW(window_->hwnd(), WM_COMMAND,
                     MAKEWPARAM(winui::kFirstControlId + static_cast<int>(item), 0), 0);
    }
    // The highlight moved onto a menu item, as the system says it.
    void highlight(C item, UINT flags) {
        SendMessageW(window_->hwnd(), WM_MENUSELECT,
                     MAKEWPARAM(winui::kFirstControlId + static_cast<int>(item), flags),
                     reinterpret_cast<LPARAM>(window_->menuBar()));
    }
    void pressCtrl(char key) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        MSG msg{};
        msg.hwnd = at(C::lstUsers);
        msg.message = WM_KEYDOWN;
        msg.wParam = static_cast<WPARAM>(key);
        msg.lParam = 1;
        window_->dispatch(msg);
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    }

    testing::FakeHistories histories_;
    std::unique_ptr<WinMainWindow> window_;
    std::unique_ptr<MainWindowLogic> logic_;
};

// While no history is set the item is greyed, and the status bar says why
// while it is highlighted; the bar goes when the menu closes.
TEST_F(AsOfWindow, TheGreyedItemSaysWhyInTheStatusBar) {
    start(false);
    EXPECT_FALSE(window_->menuItemEnabled(C::mnuAsOf));
    EXPECT_FALSE(window_->menuItemEnabled(C::mnuBackToNow));
    highlight(C::mnuAsOf, MF_GRAYED | MF_DISABLED);
    HWND bar = window_->statusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_EQ(className(bar), "msctls_statusbar32");
    EXPECT_EQ(statusText(bar), kAsOfNoHistoryStatus);
    // At the window's foot, its whole width.
    RECT client{}, shown = clientRectOf(bar);
    GetClientRect(window_->hwnd(), &client);
    EXPECT_EQ(shown.bottom, client.bottom);
    EXPECT_EQ(shown.right - shown.left, client.right);
    highlight(C::mnuBackToNow, MF_GRAYED | MF_DISABLED);
    EXPECT_EQ(statusText(bar), kBackToNowLiveStatus);
    SendMessageW(window_->hwnd(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_FALSE(IsWindowVisible(bar));
    // A click that arrives anyway opens nothing.
    menu(C::mnuAsOf);
    EXPECT_TRUE(histories_.openedPaths.empty());
}

// Ctrl+H opens the picker over the recorded range at the last recording;
// Esc leaves the window as it was. Then the menu item, a time set in the
// picker and OK: the window shows that recording under its banner, and the
// banner's button goes back to the live database.
TEST_F(AsOfWindow, ThePickerTheBannerAndBackToNow) {
    start(true);
    EXPECT_TRUE(window_->menuItemEnabled(C::mnuAsOf));
    const std::vector<std::string> live = listTexts(at(C::lstUsers));
    ASSERT_GT(live.size(), 10u);
    const RECT filtersLive = clientRectOf(at(C::fraUserFilters));
    EXPECT_FALSE(IsWindowVisible(at(C::lblAsOf)));
    EXPECT_FALSE(IsWindowVisible(at(C::cmdBackToNow)));

    std::vector<std::string> seen;
    {
        ModalScript script({[&] {
            HWND dialog = shownWindow(L"As of");
            if (!dialog) return false;
            const int base = winui::kFirstControlId;
            HWND picker = GetDlgItem(dialog, base + static_cast<int>(AsOfControl::dtpMoment));
            seen.push_back(className(picker));
            seen.push_back(GetFocus() == picker ? "picker focused" : "focus elsewhere");
            SYSTEMTIME range[2] = {};
            const DWORD limits = DateTime_GetRange(picker, range);
            seen.push_back(limits == (GDTR_MIN | GDTR_MAX) ? "limited" : "unlimited");
            seen.push_back(sameMinute(range[0], localSystemTime(kJune30)) ? "from June 30"
                                                                          : "from elsewhere");
            seen.push_back(sameMinute(range[1], localSystemTime(kJuly1)) ? "to July 1"
                                                                         : "to elsewhere");
            SYSTEMTIME shown{};
            DateTime_GetSystemtime(picker, &shown);
            seen.push_back(sameMinute(shown, localSystemTime(kJuly1)) ? "at July 1" : "elsewhere");
            seen.push_back(
                windowText(GetDlgItem(dialog, base + static_cast<int>(AsOfControl::lblRange))));
            // Esc, as the keyboard sends it to the picker.
            PostMessageW(picker, WM_KEYDOWN, VK_ESCAPE, 1);
            return true;
        }});
        pressCtrl('H');
        pump(*window_, 200);
        EXPECT_EQ(script.next, 1u);
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{
                  "SysDateTimePick32", "picker focused", "limited", "from June 30", "to July 1",
                  "at July 1", momentQuestion({{1, kJune30, 1}, {2, kJuly1, 1}}, kJuly1).range}));
    EXPECT_EQ(window_->asOfDialog(), nullptr);
    EXPECT_EQ(listTexts(at(C::lstUsers)), live);
    EXPECT_FALSE(logic_->shownRecording().has_value());

    // The menu item; a time an hour after the first recording, read back.
    SYSTEMTIME picked = localSystemTime(kJune30 + 3600);
    picked.wSecond = 0;
    bool readBack = false;
    {
        ModalScript script({[&] {
            HWND dialog = shownWindow(L"As of");
            if (!dialog) return false;
            const int base = winui::kFirstControlId;
            HWND picker = GetDlgItem(dialog, base + static_cast<int>(AsOfControl::dtpMoment));
            DateTime_SetSystemtime(picker, GDT_VALID, &picked);
            SYSTEMTIME back{};
            DateTime_GetSystemtime(picker, &back);
            readBack = sameMinute(back, picked);
            SendMessageW(GetDlgItem(dialog, base + static_cast<int>(AsOfControl::cmdOK)), BM_CLICK,
                         0, 0);
            return true;
        }});
        menu(C::mnuAsOf);
        EXPECT_EQ(script.next, 1u);
    }
    EXPECT_TRUE(readBack);
    ASSERT_TRUE(logic_->shownRecording().has_value());
    EXPECT_EQ(logic_->shownRecording()->takenAt, kJune30);
    const std::vector<history::RecordingInfo> recordings = {{1, kJune30, 1}, {2, kJuly1, 1}};
    EXPECT_EQ(windowText(window_->hwnd()), asOfTitle(recordings[0]));
    EXPECT_EQ(listTexts(at(C::lstUsers)), kJune30Users);
    EXPECT_TRUE(IsWindowVisible(at(C::lblAsOf)));
    EXPECT_EQ(windowText(at(C::lblAsOf)), asOfBanner(recordings, 0));
    EXPECT_TRUE(IsWindowVisible(at(C::cmdBackToNow)));
    EXPECT_EQ(windowText(at(C::cmdBackToNow)), "&Back to now");
    EXPECT_TRUE(window_->menuItemEnabled(C::mnuBackToNow));
    // Everything else moved down by the banner's strip, which holds the banner.
    const RECT filtersAsOf = clientRectOf(at(C::fraUserFilters));
    const int strip = winui::twipsToPixels(kAsOfBannerTwips, window_->dpi());
    EXPECT_EQ(filtersAsOf.top - filtersLive.top, strip);
    EXPECT_LT(clientRectOf(at(C::cmdBackToNow)).bottom, filtersAsOf.top);
    EXPECT_GE(clientRectOf(at(C::lblAsOf)).top, 0);
    // The main frame still ends inside the window.
    RECT client{};
    GetClientRect(window_->hwnd(), &client);
    EXPECT_LE(clientRectOf(at(C::fraMain)).bottom, client.bottom);

    // Alt+B, the banner button's access key, as the keyboard sends it to the
    // focused list.
    MSG alt{};
    alt.hwnd = at(C::lstUsers);
    alt.message = WM_SYSCHAR;
    alt.wParam = 'b';
    alt.lParam = 1 | (1 << 29);  // the Alt key is down
    window_->dispatch(alt);
    pump(*window_, 100);
    EXPECT_FALSE(logic_->shownRecording().has_value());
    EXPECT_EQ(windowText(window_->hwnd()), "Torvane");
    EXPECT_EQ(listTexts(at(C::lstUsers)), live);
    EXPECT_FALSE(IsWindowVisible(at(C::lblAsOf)));
    EXPECT_FALSE(IsWindowVisible(at(C::cmdBackToNow)));
    EXPECT_EQ(clientRectOf(at(C::fraUserFilters)).top, filtersLive.top);
    EXPECT_FALSE(window_->menuItemEnabled(C::mnuBackToNow));
    EXPECT_EQ(histories_.sourcesAlive, 0);
}

// The history file in the settings dialog: Browse… opens the system's save
// dialog titled "History file"; the name chosen there goes into the box, and
// OK stores it beside the connection. The command is then on.
TEST_F(AsOfWindow, TheSettingsDialogsBrowseNamesTheHistoryFile) {
    start(false);
    const std::string chosen = "Z:\\tmp\\chosen.torvane-history";
    std::vector<std::string> boxes;
    {
        const int base = winui::kFirstControlId;
        auto inConfigure = [&](bool browse) {
            return [&, browse] {
                HWND dialog = shownWindow(L"Configure");
                if (!dialog || !IsWindowEnabled(dialog)) return false;
                HWND box =
                    GetDlgItem(dialog, base + static_cast<int>(ConfigControl::txtHistoryFile));
                boxes.push_back(windowText(box));
                const auto id = browse ? ConfigControl::cmdBrowse : ConfigControl::cmdOK;
                PostMessageW(GetDlgItem(dialog, base + static_cast<int>(id)), BM_CLICK, 0, 0);
                return true;
            };
        };
        ModalScript script({inConfigure(true),
                            [&] {
                                HWND files = shownWindow(L"History file");
                                if (!files) return false;
                                HWND name = GetDlgItem(files, cmb13);
                                if (!name) name = GetDlgItem(files, edt1);
                                if (!name) return false;
                                SetWindowTextW(name, winui::wide(chosen).c_str());
                                PostMessageW(files, WM_COMMAND, IDOK, 0);
                                return true;
                            },
                            inConfigure(false)});
        menu(C::mnuConfigure);
        EXPECT_EQ(script.next, 3u);
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{"", chosen}));
    EXPECT_EQ(storedSetting(L"historyFile"), chosen);
    EXPECT_TRUE(window_->menuItemEnabled(C::mnuAsOf));
}

}  // namespace
}  // namespace torvane
