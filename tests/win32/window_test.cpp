// The Windows program's windows, driven under Wine on the virtual display by
// the messages the user's mouse and keyboard would send, on the demo
// database; what is checked is what the controls hold. The settings go
// through Registry.dll registered in the prefix, the export to the recording
// stand-in registered there as "Excel.Application".
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mainwindow/win32/frmTorvane_win.h"
// The common dialogs' control ids, after windows.h.
#include <dlgs.h>

#include "tests/mainwindow/fake_review_writer.h"
#include "tests/mainwindow/spy_connection.h"
#include "tests/win32/window_test_support.h"
#include "mainwindow/who_can_see_design.h"

namespace torvane {
namespace {

using C = MainControl;
using namespace torvane::wintest;

// The settings dialog: type `server` and press the button `button`
// ("OK", "Cancel"), or the close box for an empty button.
std::function<bool()> inConfigure(std::string server, std::string button,
                                  std::vector<std::string>& shownServers) {
    return [server, button, &shownServers] {
        HWND dialog = shownWindow(L"Configure");
        if (!dialog) return false;
        const int base = winui::kFirstControlId;
        HWND txtServer = GetDlgItem(dialog, base + static_cast<int>(ConfigControl::txtServer));
        shownServers.push_back(windowText(txtServer));
        if (!server.empty()) SetWindowTextW(txtServer, winui::wide(server).c_str());
        if (button.empty()) {
            SendMessageW(dialog, WM_CLOSE, 0, 0);
        } else {
            const auto id = button == "OK" ? ConfigControl::cmdOK : ConfigControl::cmdCancel;
            SendMessageW(GetDlgItem(dialog, base + static_cast<int>(id)), BM_CLICK, 0, 0);
        }
        return true;
    };
}

// The message box titled "Error": its text is kept, `answer` pressed.
std::function<bool()> inErrorBox(int answer, std::vector<std::string>& texts) {
    return [answer, &texts] {
        HWND box = shownWindow(L"Error");
        if (!box) return false;
        texts.push_back(windowText(GetDlgItem(box, 0xFFFF)));
        SendMessageW(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
        return true;
    };
}

// The context menu that is open: its items are kept and the item `pick` is
// chosen by the keys a user would press (Down to it, Enter), or Escape for -1.
std::function<bool()> inContextMenu(int pick, std::vector<std::string>& items) {
    return [pick, &items] {
        struct Find {
            HWND found = nullptr;
        } find;
        EnumWindows(
            [](HWND w, LPARAM p) -> BOOL {
                wchar_t cls[16] = {};
                GetClassNameW(w, cls, 16);
                if (IsWindowVisible(w) && lstrcmpW(cls, L"#32768") == 0) {
                    reinterpret_cast<Find*>(p)->found = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&find));
        if (!find.found) return false;
        const auto menu = reinterpret_cast<HMENU>(SendMessageW(find.found, MN_GETHMENU, 0, 0));
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[128] = {};
            GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
            items.push_back(winui::narrow(text));
        }
        if (pick < 0) {
            PostMessageW(find.found, WM_KEYDOWN, VK_ESCAPE, 1);
        } else {
            for (int i = 0; i <= pick; ++i) PostMessageW(find.found, WM_KEYDOWN, VK_DOWN, 1);
            PostMessageW(find.found, WM_KEYDOWN, VK_RETURN, 1);
        }
        return true;
    };
}

// The middle of a list-view row, in the list's client coordinates.
POINT rowPoint(HWND grid, int item) {
    RECT r{};
    ListView_GetItemRect(grid, item, &r, LVIR_BOUNDS);
    return POINT{std::min(r.left + 40, (r.left + r.right) / 2), (r.top + r.bottom) / 2};
}

// The pointer moved onto `at` of `grid`, as the mouse would: the system's
// pointer goes there too, so that the list knows when it leaves.
void hover(HWND grid, POINT at) {
    POINT screen = at;
    ClientToScreen(grid, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageW(grid, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
}

// The text of the tip window, empty when it is not shown; "\n" ends lines.
std::string shownTip(HWND tip) {
    if (!tip || !IsWindowVisible(tip)) return {};
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    if (!SendMessageW(tip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool))) return {};
    wchar_t buffer[4096] = {};
    tool.lpszText = buffer;
    SendMessageW(tip, TTM_GETTEXTW, 4096, reinterpret_cast<LPARAM>(&tool));
    std::string lines;
    for (char c : winui::narrow(buffer))
        if (c != '\r') lines += c;
    return lines;
}

// What a control shows on the display: its client area read back from the
// screen after it painted itself.
struct ShownPixels {
    int width = 0, height = 0;
    std::vector<RGBQUAD> rgb;  // top row first
    const RGBQUAD& at(int x, int y) const { return rgb[static_cast<size_t>(y * width + x)]; }
};

ShownPixels shownPixels(HWND control) {
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RECT r{};
    GetClientRect(control, &r);
    ShownPixels p;
    p.width = r.right;
    p.height = r.bottom;
    HDC screen = GetDC(control);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, p.width, p.height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, p.width, p.height, screen, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = p.width;
    info.bmiHeader.biHeight = -p.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    p.rgb.resize(static_cast<size_t>(p.width) * p.height);
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(p.height), p.rgb.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(control, screen);
    return p;
}

class ProgramWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX init{sizeof init, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&init);
    }
    // Starts as the program does; false when the user gave up.
    bool start(const std::string& server, MainWindowServices services = {}) {
        storeSettings(server);
        window_ = std::make_unique<WinMainWindow>();
        logic_ = std::make_unique<MainWindowLogic>(*window_, std::move(services));
        window_->attach(*logic_);
        const bool loaded = logic_->load();
        if (loaded) window_->show();
        return loaded;
    }
    void TearDown() override {
        logic_.reset();
        window_.reset();
    }
    // Started with the test's report writer, the browser a recorder.
    bool startWithReview() {
        MainWindowServices services;
        services.reviewWriter = &writer_;
        writer_.msPerStep = 30;  // the script's timer gets its turn between steps
        if (!start(kDemoServer, std::move(services))) return false;
        window_->setFileOpener([this](const std::wstring& path) {
            opened_.push_back(winui::narrow(path));
            return true;
        });
        return true;
    }
    HWND at(C c) const { return window_->controlWindow(c); }
    std::vector<std::string> users() const { return listTexts(at(C::lstUsers)); }
    int gridRows() const { return ListView_GetItemCount(at(C::flxGroups)); }

    // Ctrl and `key`, as the keyboard sends them to the focused list.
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
    int count(C label) const {
        const std::string text = windowText(at(label));
        return std::stoi(text.substr(text.find(": ") + 2));
    }

    std::unique_ptr<WinMainWindow> window_;
    std::unique_ptr<MainWindowLogic> logic_;
    testing::FakeReviewWriter writer_;
    std::vector<std::string> opened_;
};

// frmAccessingDB as start-up shows it before the main window: a top-level
// window of its own (made on a thread of its own), captioned, with the
// program's icon and no minimise or maximise box, the two labels; gone from
// the screen when it is closed, before the main window is shown.
TEST_F(ProgramWindow, TheProgressWindowIsAWindowOfItsOwnBeforeTheMainWindow) {
    storeSettings(kDemoServer);
    window_ = std::make_unique<WinMainWindow>();
    logic_ = std::make_unique<MainWindowLogic>(*window_);
    window_->attach(*logic_);
    window_->showProgressWindow();
    HWND progress = window_->progressWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(IsWindowVisible(progress));
    EXPECT_FALSE(IsWindowVisible(window_->hwnd()));
    EXPECT_EQ(GetAncestor(progress, GA_PARENT), GetDesktopWindow());
    EXPECT_EQ(GetWindow(progress, GW_OWNER), nullptr);
    EXPECT_EQ(windowText(progress), "Torvane");
    const LONG_PTR style = GetWindowLongPtrW(progress, GWL_STYLE);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_FALSE(GetWindowLongPtrW(progress, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_NE(GetClassLongPtrW(progress, GCLP_HICON), 0) << "the program's icon";
    RECT client{};
    GetClientRect(progress, &client);
    EXPECT_EQ(client.right, 331);  // 4965 x 990 twips at 96 DPI
    EXPECT_EQ(client.bottom, 66);
    std::vector<std::string> labels;
    for (HWND c = GetWindow(progress, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        labels.push_back(windowText(c));
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Accessing Database", "This may take several minutes"}));
    window_->closeProgressWindow();
    EXPECT_FALSE(IsWindowVisible(progress));
    EXPECT_EQ(window_->progressWindow(), nullptr);
    EXPECT_FALSE(IsWindowVisible(window_->hwnd()));
}

// While the list is first read the user sees only the progress window; it
// is off the screen before the main window is shown.
TEST_F(ProgramWindow, StartUpReadsTheListUnderTheProgressWindowAlone) {
    testing::ConnectionSpy spy;
    HWND progress = nullptr;
    bool progressThroughout = true, mainHidden = true;
    int queries = 0;
    spy.onExecute = [&] {
        ++queries;
        HWND p = window_->progressWindow();
        if (p && IsWindowVisible(p))
            progress = p;
        else
            progressThroughout = false;
        if (IsWindowVisible(window_->hwnd())) mainHidden = false;
    };
    MainWindowServices services;
    services.makeConnection = [&spy] {
        return std::make_unique<testing::SpyConnection>(createConnection(), spy);
    };
    storeSettings(kDemoServer);
    window_ = std::make_unique<WinMainWindow>();
    logic_ = std::make_unique<MainWindowLogic>(*window_, services);
    window_->attach(*logic_);
    ASSERT_TRUE(logic_->load());
    EXPECT_EQ(queries, 3);  // the user list, then groups and counts for Everybody
    EXPECT_TRUE(progressThroughout);
    EXPECT_TRUE(mainHidden);
    ASSERT_NE(progress, nullptr);
    EXPECT_NE(GetWindowThreadProcessId(progress, nullptr), GetCurrentThreadId())
        << "hidden by a thread of its own";
    EXPECT_FALSE(IsWindowVisible(progress));
    EXPECT_EQ(window_->progressWindow(), nullptr);
    EXPECT_FALSE(IsWindowVisible(window_->hwnd()));
    window_->show();
    EXPECT_TRUE(IsWindowVisible(window_->hwnd()));
    EXPECT_GT(users().size(), 10u);
    // The spy goes with this test: the connection that reports to it first.
    logic_.reset();
    window_.reset();
}

TEST_F(ProgramWindow, StartsOnTheDemoDatabaseWithAFilledList) {
    ASSERT_TRUE(start(kDemoServer));
    EXPECT_EQ(window_->progressWindow(), nullptr) << "the progress window is gone";
    EXPECT_TRUE(IsWindowVisible(window_->hwnd()));
    EXPECT_EQ(windowText(window_->hwnd()), "Torvane");
    const auto list = users();
    ASSERT_GT(list.size(), 10u);
    EXPECT_EQ(list[0], "Everybody");
    EXPECT_NE(list[1].find(" : ("), std::string::npos);
    EXPECT_EQ(winui::ListBoxCtrl::of(at(C::lstUsers)).currentIndex(), -1);
    EXPECT_EQ(windowText(at(C::fraResults)), "Results for: Everybody");
    EXPECT_GT(gridRows(), 0);
    EXPECT_EQ(gridRows(), logic_->flxGroups().Rows() - 1);
    EXPECT_EQ(gridRows(), count(C::lblCountAccount) + count(C::lblCountContact) +
                              count(C::lblCountOpportunity));
    EXPECT_EQ(
        headerTitles(at(C::flxGroups), 4),
        (std::vector<std::string>{"Family", "Plugin Name", "Plugin Create By", "Plugin Created"}));
    EXPECT_EQ(ListView_GetColumnWidth(at(C::flxGroups), 4), 0) << "the date key stays hidden";
    EXPECT_FALSE(window_->hourglass());
}

TEST_F(ProgramWindow, TheResizeRuleAndTheTabOrder) {
    ASSERT_TRUE(start(kDemoServer));
    auto widthOf = [](HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return static_cast<double>(r.right - r.left) * 15;  // twips at 96 DPI
    };
    auto heightOf = [](HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return static_cast<double>(r.bottom - r.top) * 15;
    };
    // Narrower than the least width: it springs back, and the results frame
    // is then 0 wide. (The display may still answer with a size of its own;
    // the rule then holds for that one.)
    window_->setOuterSizeTwips(5000, 9000);
    pump(*window_, 300);
    double w = window_->outerWidthTwips();
    EXPECT_EQ(w, 7545);
    EXPECT_EQ(widthOf(at(C::fraResults)), w - 7545);
    EXPECT_EQ(widthOf(at(C::flxGroups)), w - 345 - 2880);
    // Growing: the main frame, the grid and the list follow, the filters stay.
    window_->setOuterSizeTwips(12000, 12000);
    pump(*window_, 300);
    w = window_->outerWidthTwips();
    const double h = window_->outerHeightTwips();
    EXPECT_EQ(w, 12000);
    EXPECT_EQ(widthOf(at(C::fraMain)), w - 345);
    EXPECT_EQ(heightOf(at(C::fraMain)), h - 2610);
    EXPECT_EQ(widthOf(at(C::flxGroups)), w - 345 - 2880);
    EXPECT_EQ(heightOf(at(C::flxGroups)), h - 2610 - 360);
    EXPECT_EQ(heightOf(at(C::lstUsers)), h - 2610 - 360);
    EXPECT_EQ(widthOf(at(C::fraResults)), w - 7545);
    EXPECT_EQ(widthOf(at(C::fraUserFilters)), 5055);
    // A screen reader names the filter box by the label just before it.
    EXPECT_EQ(GetWindow(at(C::txtUsernameFilter), GW_HWNDPREV), at(C::lblUserNameFilter));
    // Tab goes from the seven type boxes to the filter box.
    EXPECT_EQ(GetNextDlgTabItem(window_->hwnd(), at(C::chkRetired), FALSE),
              at(C::txtUsernameFilter));
}

TEST_F(ProgramWindow, TypeBoxesAndTheFilterReloadTheListAfterTheirDelay) {
    ASSERT_TRUE(start(kDemoServer));
    const auto before = users();
    // The name filter: 300 ms after the last change.
    SetWindowTextW(at(C::txtUsernameFilter), L"b");
    pump(*window_, 100);
    SetWindowTextW(at(C::txtUsernameFilter), L"ba");
    pump(*window_, 150);
    EXPECT_EQ(users(), before) << "not before the delay";
    pump(*window_, 500);
    const auto filtered = users();
    ASSERT_GT(filtered.size(), 1u);
    ASSERT_LT(filtered.size(), before.size());
    EXPECT_EQ(filtered[0], "Everybody");
    for (size_t i = 1; i < filtered.size(); ++i) {
        std::string lower;
        for (char ch : filtered[i]) lower += static_cast<char>(std::tolower(ch));
        const bool wordStarts = lower.rfind("ba", 0) == 0 || lower.find(" ba") != std::string::npos;
        EXPECT_TRUE(wordStarts) << filtered[i];
    }
    // A type box: 600 ms after the click.
    SetWindowTextW(at(C::txtUsernameFilter), L"");
    pump(*window_, 600);
    ASSERT_EQ(users(), before);
    for (C box : {C::chkNetwork, C::chkRemote, C::chkConcurrent, C::chkTemplate, C::chkWebViewer,
                  C::chkWebOnly})
        SendMessageW(at(box), BM_CLICK, 0, 0);
    pump(*window_, 300);
    EXPECT_EQ(users(), before) << "not before the delay";
    pump(*window_, 700);
    EXPECT_LT(users().size(), before.size());
    EXPECT_FALSE(winui::CheckboxCtrl::of(at(C::chkNetwork)).checked());
}

TEST_F(ProgramWindow, TheGroupViewOfAUserAndOfEverybody) {
    ASSERT_TRUE(start(kDemoServer));
    const int everybody = gridRows();
    clickUser(at(C::lstUsers), 3);
    EXPECT_EQ(winui::ListBoxCtrl::of(at(C::lstUsers)).currentIndex(), 3);
    const std::string caption = windowText(at(C::fraResults));
    EXPECT_EQ(caption.rfind("Results for: ", 0), 0u);
    EXPECT_NE(caption, "Results for: Everybody");
    const std::string entry = users()[3];
    EXPECT_EQ(gridRows(), std::stoi(entry.substr(entry.rfind('(') + 1)))
        << "as many groups as the list says";
    EXPECT_EQ(gridRows(), count(C::lblCountAccount) + count(C::lblCountContact) +
                              count(C::lblCountOpportunity));
    clickUser(at(C::lstUsers), 0);
    EXPECT_EQ(windowText(at(C::fraResults)), "Results for: Everybody");
    EXPECT_EQ(gridRows(), everybody);
}

TEST_F(ProgramWindow, FamilyBoxesNarrowTheGridNotTheCounts) {
    ASSERT_TRUE(start(kDemoServer));
    const int contacts = count(C::lblCountContact);
    ASSERT_GT(contacts, 0);
    const int all = gridRows();
    SendMessageW(at(C::chkContact), BM_CLICK, 0, 0);
    EXPECT_EQ(gridRows(), all - contacts);
    for (int i = 0; i < gridRows(); ++i) EXPECT_NE(cell(at(C::flxGroups), i, 0), "Contact");
    EXPECT_EQ(count(C::lblCountContact), contacts);
    SendMessageW(at(C::chkAccount), BM_CLICK, 0, 0);
    SendMessageW(at(C::chkOpportunity), BM_CLICK, 0, 0);
    EXPECT_EQ(gridRows(), 0);
    EXPECT_EQ(count(C::lblCountContact), contacts);
}

TEST_F(ProgramWindow, HeadersSortEachColumnBothWays) {
    ASSERT_TRUE(start(kDemoServer));
    HWND grid = at(C::flxGroups);
    ASSERT_GT(gridRows(), 5);
    for (int col = 0; col < 4; ++col) {
        // "Plugin Created" sorts by the hidden date key.
        const int key = col == 3 ? 4 : col;
        for (int direction : {1, -1}) {
            clickHeader(grid, col);
            for (int i = 1; i < gridRows(); ++i)
                EXPECT_GE(direction * compareNoCase(cell(grid, i, key), cell(grid, i - 1, key)), 0)
                    << "column " << col << " direction " << direction << " row " << i;
        }
    }
    // A click on a data row sorts nothing.
    const std::string first = cell(grid, 0, 1);
    RECT r{};
    ListView_GetItemRect(grid, 2, &r, LVIR_BOUNDS);
    click(grid, r);
    EXPECT_EQ(cell(grid, 0, 1), first);
}

TEST_F(ProgramWindow, AFailedConnectionOpensTheSettingsAndOkStoresWhatWorked) {
    std::vector<std::string> shown, errors;
    ModalScript script({inConfigure(kDemoServer, "OK", shown)});
    ASSERT_TRUE(start("sqlite:Z:\\no\\such\\file.sqlite"));
    EXPECT_EQ(shown, std::vector<std::string>{"sqlite:Z:\\no\\such\\file.sqlite"});
    EXPECT_EQ(storedServer(), kDemoServer) << "stored through Registry.dll once it connected";
    EXPECT_GT(users().size(), 1u);
}

TEST_F(ProgramWindow, CancelThenTheQuestionsCancelEndsTheProgram) {
    std::vector<std::string> shown, errors;
    ModalScript script({inConfigure("", "Cancel", shown), inErrorBox(IDCANCEL, errors)});
    EXPECT_FALSE(start("sqlite:Z:\\no\\such\\file.sqlite"));
    EXPECT_TRUE(window_->unloaded());
    EXPECT_FALSE(IsWindowVisible(window_->hwnd()));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Database connection failed.\r\n", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("\r\nCheck configuration? (Cancel will exit)"), std::string::npos);
    EXPECT_EQ(storedServer(), "sqlite:Z:\\no\\such\\file.sqlite") << "nothing stored";
}

TEST_F(ProgramWindow, TheCloseBoxLeavesTheSettingsAndOkInTheQuestionAsksAgain) {
    std::vector<std::string> shown, errors;
    ModalScript script({inConfigure("sqlite:Z:\\still\\missing.sqlite", "", shown),
                        inErrorBox(IDOK, errors), inConfigure(kDemoServer, "OK", shown)});
    ASSERT_TRUE(start("sqlite:Z:\\no\\such\\file.sqlite"));
    // The close box took nothing: the second dialog shows the values tried.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "sqlite:Z:\\no\\such\\file.sqlite");
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(storedServer(), kDemoServer);
}

// A key pressed and released in `target` as the keyboard sends it, with Shift
// held when `shift`; F10 and Alt keys come as system keys.
void pressKey(WinMainWindow& w, HWND target, WPARAM key, bool shift) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    const bool system = key == VK_F10;
    for (bool down : {true, false}) {
        MSG msg{};
        msg.hwnd = target;
        msg.message =
            system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
        msg.wParam = key;
        msg.lParam = down ? 1 : static_cast<LPARAM>(0xC0000001u);
        w.dispatch(msg);
    }
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
}

// Opens the row menu of grid item `item` by the right button and chooses its
// first entry; the menu's items are kept.
void chooseWhoCanSee(WinMainWindow& w, HWND grid, int item, std::vector<std::string>& items) {
    ModalScript script({inContextMenu(0, items)});
    const POINT p = rowPoint(grid, item);
    POINT screen = p;
    ClientToScreen(grid, &screen);
    SetCursorPos(screen.x, screen.y);
    // The release waits in the queue, as after a quick click: the list looks
    // for it there to tell a click from a drag.
    PostMessageW(grid, WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    SendMessageW(grid, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
    pump(w, 200);
}

TEST_F(ProgramWindow, AGroupRowsTipNamesItsRoutes) {
    ASSERT_TRUE(start(kDemoServer));
    HWND grid = at(C::flxGroups);
    // Everybody: a group every user sees says so.
    int everyone = -1;
    for (int i = 0; i < gridRows() && everyone < 0; ++i)
        if (logic_->flxGroups_ToolTip(i + 1) == "Visible to every user") everyone = i;
    ASSERT_GE(everyone, 0) << "the demo database has groups every user sees";
    ListView_EnsureVisible(grid, everyone, FALSE);
    hover(grid, rowPoint(grid, everyone));
    // The tip's window is made when the mouse first comes onto the list.
    HWND tip = window_->groupTipWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(shownTip(tip), "") << "not before the mouse rests";
    pump(*window_, 1000);
    EXPECT_EQ(shownTip(tip), "Visible to every user");

    // One user: the routes of each row, a new wait on another row.
    clickUser(at(C::lstUsers), 3);
    ASSERT_GT(gridRows(), 1);
    hover(grid, rowPoint(grid, 0));
    pump(*window_, 1000);
    const std::string first = shownTip(tip);
    EXPECT_EQ(first.rfind("Visible through:", 0), 0u) << first;
    EXPECT_EQ(first, logic_->flxGroups_ToolTip(1));
    hover(grid, rowPoint(grid, 1));
    EXPECT_EQ(shownTip(tip), "") << "another row hides the tip at once";
    pump(*window_, 1000);
    EXPECT_EQ(shownTip(tip), logic_->flxGroups_ToolTip(2));
    // A click takes it away; so does leaving the list.
    const POINT p = rowPoint(grid, 1);
    SendMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageW(grid, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(shownTip(tip), "");
    hover(grid, rowPoint(grid, 0));
    pump(*window_, 1000);
    ASSERT_NE(shownTip(tip), "");
    SendMessageW(grid, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(shownTip(tip), "");
}

TEST_F(ProgramWindow, TheRowMenuOpensWhoCanSeeThisGroup) {
    ASSERT_TRUE(start(kDemoServer));
    clickUser(at(C::lstUsers), 3);
    const std::string entry = users()[3];
    HWND grid = at(C::flxGroups);
    const std::string family = cell(grid, 0, 0);
    const std::string group = cell(grid, 0, 1);
    std::vector<std::string> items;
    chooseWhoCanSee(*window_, grid, 0, items);
    EXPECT_EQ(items, std::vector<std::string>{"Who can see this group…"});
    auto open = window_->whoCanSeeWindows();
    ASSERT_EQ(open.size(), 1u);
    WinWhoCanSeeWindow& who = *open[0];
    using W = WhoCanSeeControl;
    EXPECT_TRUE(IsWindowVisible(who.hwnd()));
    EXPECT_EQ(windowText(who.hwnd()), "Who can see " + family + "/" + group);
    HWND list = who.controlWindow(W::flxUsers);
    const int all = ListView_GetItemCount(list);
    ASSERT_GT(all, 0);
    EXPECT_EQ(headerTitles(list, 5),
              (std::vector<std::string>{"Last Name", "First Name", "Usercode", "Type", "Route"}));
    EXPECT_EQ(ListView_GetColumnWidth(list, 5), 0) << "the user's id stays hidden";
    const std::string total = std::to_string(all);
    EXPECT_EQ(windowText(who.controlWindow(W::lblCount)), total + " of " + total + " rows");
    // The chosen user is among them, and every row says by which route.
    bool chosenListed = false;
    for (int i = 0; i < all; ++i) {
        EXPECT_NE(cell(list, i, 4), "") << "row " << i;
        if (entry.rfind(cell(list, i, 0) + " " + cell(list, i, 1), 0) == 0) chosenListed = true;
    }
    EXPECT_TRUE(chosenListed) << entry;

    // The headers sort both ways.
    for (int direction : {1, -1}) {
        clickHeader(list, 0);
        for (int i = 1; i < all; ++i)
            EXPECT_GE(direction * compareNoCase(cell(list, i, 0), cell(list, i - 1, 0)), 0)
                << "direction " << direction << " row " << i;
    }

    // The name filter, once typing pauses.
    std::string word = cell(list, 0, 0).substr(0, 1);
    HWND filter = who.controlWindow(W::txtNameFilter);
    SetWindowTextW(filter, winui::wide(word).c_str());
    pump(*window_, 100);
    EXPECT_EQ(ListView_GetItemCount(list), all) << "not before the delay";
    pump(*window_, 500);
    const int shown = ListView_GetItemCount(list);
    ASSERT_GT(shown, 0);
    auto begins = [&](const std::string& name) {
        return !name.empty() && std::tolower(static_cast<unsigned char>(name[0])) ==
                                    std::tolower(static_cast<unsigned char>(word[0]));
    };
    for (int i = 0; i < shown; ++i)
        EXPECT_TRUE(begins(cell(list, i, 0)) || begins(cell(list, i, 1))) << "row " << i;
    EXPECT_EQ(windowText(who.controlWindow(W::lblCount)),
              std::to_string(shown) + " of " + total + " rows");
    EXPECT_FALSE(IsWindowEnabled(who.controlWindow(W::cmdExport)))
        << "no spreadsheet application is registered";

    // Escape closes it; the main window goes on.
    HWND closedWindow = who.hwnd();
    MSG escape{};
    escape.hwnd = filter;
    escape.message = WM_KEYDOWN;
    escape.wParam = VK_ESCAPE;
    escape.lParam = 1;
    window_->dispatch(escape);
    pump(*window_, 100);
    EXPECT_TRUE(window_->whoCanSeeWindows().empty());
    EXPECT_FALSE(IsWindow(closedWindow));
    EXPECT_FALSE(window_->unloaded());
}

TEST_F(ProgramWindow, TheMenuKeyOpensTheFocusedRowsWindowAndEscapeLeavesTheMenu) {
    ASSERT_TRUE(start(kDemoServer));
    HWND grid = at(C::flxGroups);
    ASSERT_GT(gridRows(), 3);
    const std::string group = cell(grid, 2, 0) + "/" + cell(grid, 2, 1);
    ListView_SetItemState(grid, 2, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    std::vector<std::string> items;
    {
        // The menu key, as the keyboard sends it to the focused list.
        ModalScript script({inContextMenu(-1, items)});
        pressKey(*window_, grid, VK_APPS, false);
    }
    EXPECT_EQ(items.size(), 1u);
    EXPECT_TRUE(window_->whoCanSeeWindows().empty()) << "Escape chose nothing";
    {
        ModalScript script({inContextMenu(0, items)});
        pressKey(*window_, grid, VK_F10, true);
    }
    auto open = window_->whoCanSeeWindows();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(windowText(open[0]->hwnd()), "Who can see " + group);
    // The close box, and File, Exit with a window still open.
    SendMessageW(open[0]->hwnd(), WM_CLOSE, 0, 0);
    pump(*window_, 100);
    EXPECT_TRUE(window_->whoCanSeeWindows().empty());
    {
        // What the system sends for the keys of a context menu: no point.
        ModalScript script({inContextMenu(0, items)});
        SendMessageW(grid, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(grid), MAKELPARAM(-1, -1));
    }
    ASSERT_EQ(window_->whoCanSeeWindows().size(), 1u);
    HWND stillOpen = window_->whoCanSeeWindows()[0]->hwnd();
    SendMessageW(window_->hwnd(), WM_COMMAND,
                 MAKEWPARAM(winui::kFirstControlId + static_cast<int>(C::mnuExit), 0), 0);
    EXPECT_TRUE(window_->unloaded());
    EXPECT_FALSE(IsWindowVisible(stillOpen));
}

// The recording stand-in registered in the prefix as "Excel.Application" for
// the life of the owner; the export's other tests need the name free.
class RegisteredStandIn {
  public:
    RegisteredStandIn() : library_(LoadLibraryW(winui::wide(TORVANE_RECORDING_SERVER).c_str())) {
        if (library_) call("DllRegisterServer");
    }
    ~RegisteredStandIn() {
        if (!library_) return;
        call("DllUnregisterServer");
        FreeLibrary(library_);
    }
    bool ok() const { return library_ != nullptr && registered_; }

  private:
    void call(const char* entry) {
        using Entry = HRESULT(STDAPICALLTYPE*)();
        auto f = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(library_, entry)));
        registered_ = f && SUCCEEDED(f());
    }
    HMODULE library_;
    bool registered_ = false;
};

// Where the stand-in writes down the export's calls: emptied at the start,
// read once the program has released the application.
class ExportLog {
  public:
    ExportLog() {
        char dir[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, dir);
        path_ = std::string(dir) + "torvane-export-calls.txt";
        DeleteFileA(path_.c_str());
        SetEnvironmentVariableA("TORVANE_RECORDING_LOG", path_.c_str());
    }
    std::vector<std::string> calls() const {
        std::ifstream in(path_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // How often each call was made.
    std::map<std::string, int> counted() const {
        std::map<std::string, int> seen;
        for (const auto& c : calls()) ++seen[c];
        return seen;
    }
    int cellWrites() const {
        int cells = 0;
        for (const auto& c : calls()) cells += c.rfind("Worksheet.Cells put(", 0) == 0;
        return cells;
    }

  private:
    std::string path_;
};

TEST_F(ProgramWindow, ExportThroughTheApplicationRegisteredByName) {
    RegisteredStandIn standIn;
    ASSERT_TRUE(standIn.ok());
    ExportLog log;
    ASSERT_TRUE(start(kDemoServer));
    ASSERT_TRUE(window_->menuItemEnabled(C::mnuExcel));
    ASSERT_TRUE(IsWindowEnabled(at(C::cmdExportToExcel)));
    SendMessageW(at(C::chkAccount), BM_CLICK, 0, 0);
    SendMessageW(at(C::chkOpportunity), BM_CLICK, 0, 0);
    const int rows = gridRows();
    ASSERT_GT(rows, 0);
    // Ctrl+E, as the keyboard sends it to the focused list.
    pressCtrl('E');
    // The button, the second export.
    SendMessageW(at(C::cmdExportToExcel), BM_CLICK, 0, 0);
    // The end of the program releases the application; its last calls are
    // written down by then.
    logic_.reset();
    auto seen = log.counted();
    EXPECT_EQ(seen["created"], 1) << "one application object for the run";
    EXPECT_EQ(seen["xlApp.Workbooks get()"], 2);
    EXPECT_EQ(seen["Worksheet.Cells put(I2 1, I2 1, BSTR Family)"], 2);
    EXPECT_EQ(seen["Worksheet.Cells put(I2 1, I2 4, BSTR Plugin Created)"], 2);
    EXPECT_EQ(seen["Worksheet.Cells put(I2 2, I2 1, BSTR Contact)"], 2);
    EXPECT_EQ(seen["xlApp.Visible put(BOOL true)"], 2);
    const int cells = log.cellWrites();
    EXPECT_EQ(cells, 2 * 4 * (rows + 1));
}

TEST_F(ProgramWindow, WhoCanSeeExportsItsRowsWithoutTheHiddenId) {
    RegisteredStandIn standIn;
    ASSERT_TRUE(standIn.ok());
    ExportLog log;
    ASSERT_TRUE(start(kDemoServer));
    HWND grid = at(C::flxGroups);
    std::vector<std::string> items;
    chooseWhoCanSee(*window_, grid, 0, items);
    auto open = window_->whoCanSeeWindows();
    ASSERT_EQ(open.size(), 1u);
    using W = WhoCanSeeControl;
    HWND button = open[0]->controlWindow(W::cmdExport);
    ASSERT_TRUE(IsWindowEnabled(button));
    const int rows = ListView_GetItemCount(open[0]->controlWindow(W::flxUsers));
    ASSERT_GT(rows, 0);
    const std::string firstLast = cell(open[0]->controlWindow(W::flxUsers), 0, 0);
    SendMessageW(button, BM_CLICK, 0, 0);
    logic_.reset();
    auto seen = log.counted();
    EXPECT_EQ(seen["Worksheet.Cells put(I2 1, I2 1, BSTR Last Name)"], 1);
    EXPECT_EQ(seen["Worksheet.Cells put(I2 1, I2 5, BSTR Route)"], 1);
    EXPECT_EQ(seen["Worksheet.Cells put(I2 2, I2 1, BSTR " + firstLast + ")"], 1);
    EXPECT_EQ(seen["xlApp.Visible put(BOOL true)"], 1);
    const int cells = log.cellWrites();
    EXPECT_EQ(cells, 5 * (rows + 1));
}

// --- Tools, "Access review…" ---

namespace fs = std::filesystem;

// A folder of its own for the reports, and what is in it.
class ReportFolder {
  public:
    ReportFolder() {
        static int made = 0;
        path_ =
            fs::temp_directory_path() / ("torvane-review-" + std::to_string(GetCurrentProcessId()) +
                                         "-" + std::to_string(++made));
        fs::create_directories(path_);
    }
    ~ReportFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const {
        const auto text = (path_ / name).u8string();
        return std::string(text.begin(), text.end());
    }
    std::map<std::string, std::string> contents() const {
        std::map<std::string, std::string> out;
        for (const auto& entry : fs::directory_iterator(path_)) {
            std::ifstream in(entry.path(), std::ios::binary);
            out[entry.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
        return out;
    }

  private:
    fs::path path_;
};

// The save dialog (the system's common dialog): the name it proposes is
// kept, then `typed` goes into its name box and Save is pressed, or Cancel
// for an empty `typed`. Pressed by posting, so that a question it brings up
// is the next step's.
std::function<bool()> inSaveDialog(std::string typed, std::vector<std::string>& proposed) {
    return [typed, &proposed] {
        HWND dialog = shownWindow(L"Save the access review");
        if (!dialog) return false;
        // The user has let go of any key that opened it.
        BYTE keys[256] = {};
        SetKeyboardState(keys);
        // The name box: the combo box of the Explorer-style dialog, else the
        // older edit box.
        HWND name = GetDlgItem(dialog, cmb13);
        if (!name) name = GetDlgItem(dialog, edt1);
        // Ready once it shows the name it proposes: a press that came while
        // it still sets itself up would be lost, a name typed overwritten.
        if (!name || windowText(name).empty()) return false;
        proposed.push_back(windowText(name));
        if (typed.empty()) {
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        } else {
            SetWindowTextW(name, winui::wide(typed).c_str());
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        }
        return true;
    };
}

// The question whether to replace a file, over the save dialog: Yes. It is
// the thread's one other dialog with a Yes button.
std::function<bool()> inReplaceQuestion(bool& asked) {
    return [&asked] {
        struct Find {
            HWND found = nullptr;
        } find;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND w, LPARAM p) -> BOOL {
                wchar_t cls[16] = {};
                GetClassNameW(w, cls, 16);
                if (IsWindowVisible(w) && lstrcmpW(cls, L"#32770") == 0 && GetDlgItem(w, IDYES)) {
                    reinterpret_cast<Find*>(p)->found = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&find));
        if (!find.found) return false;
        asked = true;
        PostMessageW(find.found, WM_COMMAND, IDYES, 0);
        return true;
    };
}

// The review's progress window as it is shown: caption, label, the bar's
// class and accessible name, Cancel; and whether the main window is off.
std::function<bool()> inReviewProgress(WinMainWindow& w, std::vector<std::string>& seen) {
    return [&w, &seen] {
        WinReviewProgressWindow* p = w.reviewProgressWindow();
        if (!p || !IsWindowVisible(p->hwnd())) return false;
        using R = ReviewProgressControl;
        seen.push_back(windowText(p->hwnd()));
        seen.push_back(windowText(p->controlWindow(R::lblStatus)));
        wchar_t cls[32] = {};
        GetClassNameW(p->controlWindow(R::prgReview), cls, 32);
        seen.push_back(winui::narrow(cls));
        seen.push_back(windowText(p->controlWindow(R::prgReview)));
        seen.push_back(windowText(p->controlWindow(R::cmdCancel)));
        seen.push_back(IsWindowEnabled(w.hwnd()) ? "main window on" : "main window off");
        seen.push_back(GetFocus() == p->controlWindow(R::cmdCancel) ? "Cancel focused" : "");
        return true;
    };
}

TEST_F(ProgramWindow, AccessReviewByCtrlRSavesThenOpensTheReport) {
    ASSERT_TRUE(startWithReview());
    const UINT item =
        static_cast<UINT>(winui::kFirstControlId + static_cast<int>(C::mnuAccessReview));
    wchar_t text[64] = {};
    GetMenuStringW(window_->menuBar(), item, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(winui::narrow(text), "Access review\u2026\tCtrl+R");
    EXPECT_TRUE(window_->menuItemEnabled(C::mnuAccessReview));

    // The save dialog's Cancel builds nothing.
    std::vector<std::string> proposed;
    {
        ModalScript script({inSaveDialog("", proposed)});
        SendMessageW(window_->hwnd(), WM_COMMAND, MAKEWPARAM(item, 0), 0);
    }
    EXPECT_EQ(proposed, std::vector<std::string>{"Torvane access review 2027-01-02.html"});
    EXPECT_EQ(writer_.writes, 0);

    // Ctrl+R as the keyboard sends it to the focused list; a name typed
    // without its extension gets ".html".
    ReportFolder folder;
    std::vector<std::string> seen;
    std::vector<int> bar;
    writer_.beforeStep = [&](long) {
        if (WinReviewProgressWindow* p = window_->reviewProgressWindow())
            bar.push_back(
                winui::ProgressCtrl::of(p->controlWindow(ReviewProgressControl::prgReview))
                    .percent());
    };
    ModalScript script(
        {inSaveDialog(folder.file("review"), proposed), inReviewProgress(*window_, seen)});
    pressCtrl('R');

    EXPECT_EQ(script.next, 2u) << "the save dialog, then the progress window";
    EXPECT_EQ(writer_.writes, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"Access review", "Building the access review\u2026",
                                              "msctls_progress32", "Access review progress",
                                              "Cancel", "main window off", "Cancel focused"}));
    ASSERT_FALSE(bar.empty());
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    EXPECT_GE(bar.back(), 90);
    EXPECT_EQ(window_->reviewProgressWindow(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(window_->hwnd())) << "the window is the user's again";
    EXPECT_EQ(opened_, std::vector<std::string>{folder.file("review.html")});
    const auto files = folder.contents();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files.at("review.html").find("<p>step 20</p>"), std::string::npos);
}

// Stopped in the middle by Cancel, by Esc and by the close box, over a
// report the user chose to replace: it stays as it was and nothing is left
// beside it; the browser is not asked, nothing is said.
TEST_F(ProgramWindow, AccessReviewCancelledLeavesTheOldReport) {
    ASSERT_TRUE(startWithReview());
    ReportFolder folder;
    const std::string path = folder.file("review.html");
    std::ofstream(fs::path(std::u8string(path.begin(), path.end())), std::ios::binary)
        << "last month's review";
    const auto before = folder.contents();
    const UINT item =
        static_cast<UINT>(winui::kFirstControlId + static_cast<int>(C::mnuAccessReview));
    for (const std::string how : {"button", "Esc", "close box"}) {
        SCOPED_TRACE(how);
        writer_.stoppedAt = -1;
        // At step 5 the user stops it: the click or key waits in the queue
        // for the window's event pass.
        writer_.beforeStep = [&](long step) {
            if (step != 5) return;
            WinReviewProgressWindow* p = window_->reviewProgressWindow();
            ASSERT_NE(p, nullptr);
            HWND cancel = p->controlWindow(ReviewProgressControl::cmdCancel);
            if (how == "button") {
                PostMessageW(cancel, BM_CLICK, 0, 0);
            } else if (how == "Esc") {
                PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
            } else {
                PostMessageW(p->hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
            }
        };
        std::vector<std::string> proposed, seen;
        bool asked = false;
        ModalScript script({inSaveDialog(path, proposed), inReplaceQuestion(asked),
                            inReviewProgress(*window_, seen)});
        SendMessageW(window_->hwnd(), WM_COMMAND, MAKEWPARAM(item, 0), 0);
        EXPECT_TRUE(asked) << "the dialog asked before replacing";
        EXPECT_EQ(script.next, 3u);
        EXPECT_GE(writer_.stoppedAt, 5);
        EXPECT_LT(writer_.stoppedAt, writer_.steps);
        EXPECT_EQ(folder.contents(), before);
        EXPECT_TRUE(opened_.empty());
        EXPECT_EQ(window_->reviewProgressWindow(), nullptr);
        EXPECT_TRUE(IsWindowEnabled(window_->hwnd()));
        EXPECT_FALSE(window_->unloaded());
    }
}

// A failure halfway: the real message box says so, with the reason; the
// window goes on, and nothing is left.
TEST_F(ProgramWindow, AccessReviewFailureIsSaidAndLeavesNothing) {
    ASSERT_TRUE(startWithReview());
    writer_.failAt = 6;
    ReportFolder folder;
    std::vector<std::string> proposed, seen, texts;
    ModalScript script({inSaveDialog(folder.file("review.html"), proposed),
                        inReviewProgress(*window_, seen), [&texts] {
                            HWND box = shownWindow(L"Access review");
                            // The message box, not the progress window of that title.
                            if (!box || !GetDlgItem(box, 0xFFFF)) return false;
                            texts.push_back(windowText(GetDlgItem(box, 0xFFFF)));
                            PostMessageW(box, WM_COMMAND, IDOK, 0);
                            return true;
                        }});
    SendMessageW(window_->hwnd(), WM_COMMAND,
                 MAKEWPARAM(winui::kFirstControlId + static_cast<int>(C::mnuAccessReview), 0), 0);
    EXPECT_EQ(script.next, 3u);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("The access review could not be written to", 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find("The disk is full."), std::string::npos) << texts[0];
    EXPECT_TRUE(folder.contents().empty());
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(IsWindowEnabled(window_->hwnd()));
    EXPECT_FALSE(window_->unloaded());
}

// No application is registered as "Excel.Application" here, so the export is
// disabled for the run. Its button still says what it is: the picture, with
// the words "Export to Excel" in it, greyed in its own shape, as the Linux
// window shows it; enabled, the same picture in colour.
TEST_F(ProgramWindow, TheDisabledExportButtonShowsItsPictureGreyed) {
    ASSERT_TRUE(start(kDemoServer));
    const HWND button = at(C::cmdExportToExcel);
    ASSERT_FALSE(IsWindowEnabled(button));
    EXPECT_EQ(windowText(button), "Export to Excel") << "its name, for screen readers";
    pump(*window_, 100);
    const ShownPixels disabled = shownPixels(button);
    window_->setEnabled(C::cmdExportToExcel, true);
    pump(*window_, 100);
    const ShownPixels enabled = shownPixels(button);
    window_->setEnabled(C::cmdExportToExcel, false);
    ASSERT_GT(enabled.width, 20);
    ASSERT_EQ(enabled.width, disabled.width);
    ASSERT_EQ(enabled.height, disabled.height);

    // Ink: what differs from the button's face, inside the frame and the
    // focus rectangle.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    auto isInk = [&](const RGBQUAD& p) {
        return std::abs(p.rgbRed - GetRValue(face)) > 24 ||
               std::abs(p.rgbGreen - GetGValue(face)) > 24 ||
               std::abs(p.rgbBlue - GetBValue(face)) > 24;
    };
    auto isColoured = [](const RGBQUAD& p) {
        return std::abs(p.rgbRed - p.rgbGreen) > 16 || std::abs(p.rgbGreen - p.rgbBlue) > 16;
    };
    int enabledInk = 0, disabledInk = 0, both = 0, enabledColoured = 0, disabledColoured = 0;
    constexpr int kInside = 4;
    for (int y = kInside; y < enabled.height - kInside; ++y) {
        for (int x = kInside; x < enabled.width - kInside; ++x) {
            const bool e = isInk(enabled.at(x, y)), d = isInk(disabled.at(x, y));
            enabledInk += e;
            disabledInk += d;
            both += e && d;
            enabledColoured += e && isColoured(enabled.at(x, y));
            disabledColoured += d && isColoured(disabled.at(x, y));
        }
    }
    // The picture: a green sheet and fifteen letters.
    EXPECT_GT(enabledInk, 150);
    EXPECT_GT(enabledColoured, 20);
    // Disabled: the same shapes, in grey, and not a bar over the picture.
    EXPECT_GE(both, enabledInk * 9 / 10)
        << disabledInk << " pixels of ink, " << enabledInk << " enabled";
    EXPECT_LE(disabledInk, enabledInk * 11 / 10);
    EXPECT_EQ(disabledColoured, 0);
}

TEST_F(ProgramWindow, FileExitUnloadsTheWindow) {
    ASSERT_TRUE(start(kDemoServer));
    SendMessageW(window_->hwnd(), WM_COMMAND,
                 MAKEWPARAM(winui::kFirstControlId + static_cast<int>(C::mnuExit), 0), 0);
    EXPECT_TRUE(window_->unloaded());
    EXPECT_EQ(window_->exitStatus(), 0);
    EXPECT_FALSE(IsWindowVisible(window_->hwnd()));
}

}  // namespace
}  // namespace torvane
