// The control wrappers on real Windows controls, under Wine on a virtual
// display: what a control is given is what it holds and shows, sizes in twips
// become pixels at the window's DPI, and the list-view shows the grid store
// through owner data, a hundred thousand rows at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winui/controls.h"

namespace torvane::winui {
namespace {

// A plain top-level window that hands its children's notifications to the
// list-view under test, as the program's windows do.
ListViewCtrl* gList = nullptr;

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_NOTIFY && gList) {
        LRESULT result = 0;
        if (gList->handleNotify(*reinterpret_cast<NMHDR*>(lp), result)) return result;
    }
    return DefWindowProcW(window, message, wp, lp);
}

class Controls : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX init{sizeof init, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&init);
        WNDCLASSEXW cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = hostProc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"TorvaneControlsTestHost";
        RegisterClassExW(&cls);
    }
    void SetUp() override {
        host_.reset(CreateWindowExW(0, L"TorvaneControlsTestHost", L"host",
                                    WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700, nullptr,
                                    nullptr, GetModuleHandleW(nullptr), nullptr));
        ASSERT_NE(host_.get(), nullptr) << "no window: is there a display?";
    }
    void TearDown() override { gList = nullptr; }
    HWND host() const { return host_.get(); }

    WindowOwner host_;
};

std::wstring itemText(HWND list, int item, int sub) {
    wchar_t buffer[256] = {};
    ListView_GetItemText(list, item, sub, buffer, 256);
    return buffer;
}

std::wstring headerText(HWND list, int col) {
    wchar_t buffer[256] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = buffer;
    item.cchTextMax = 256;
    Header_GetItem(ListView_GetHeader(list), col, &item);
    return buffer;
}

GridData groups(int rows) {
    GridData cells;
    cells.setTextMatrix(0, 0, "Family");
    cells.setTextMatrix(0, 1, "Plugin Name");
    cells.setTextMatrix(0, 2, "Plugin Create By");
    cells.setTextMatrix(0, 3, "Plugin Created");
    for (int i = 0; i < rows; ++i) {
        const std::string n = std::to_string(rows - i);
        cells.AddItem("Account\tGroup " + n + "\tAdmin\t2004-02-05\t" + n);
    }
    return cells;
}

TEST_F(Controls, TextsRoundTripAsUtf8) {
    CheckboxCtrl box;
    box.create(host(), 101, "&Network");
    box.place({120, 360, 1695, 255});
    EditCtrl edit;
    edit.create(host(), 102);
    LabelCtrl label;
    label.create(host(), 103, "Username:");
    edit.setText("Müller O'Brien ünd 日本");
    EXPECT_EQ(edit.text(), "Müller O'Brien ünd 日本");
    EXPECT_EQ(box.text(), "&Network");
    EXPECT_EQ(label.text(), "Username:");
    EXPECT_FALSE(box.checked());
    box.setChecked(true);
    EXPECT_TRUE(box.checked());
    // A click toggles an automatic check box, as the user's would.
    SendMessageW(box.hwnd(), BM_CLICK, 0, 0);
    EXPECT_FALSE(box.checked());
}

TEST_F(Controls, PasswordBoxShowsStars) {
    EditCtrl password;
    password.create(host(), 104, true);
    EXPECT_EQ(SendMessageW(password.hwnd(), EM_GETPASSWORDCHAR, 0, 0), L'*');
    password.setText("secret");
    EXPECT_EQ(password.text(), "secret");
}

TEST_F(Controls, TwipsBecomePixelsAtTheWindowsDpi) {
    const UINT dpi = windowDpi(host());
    EXPECT_EQ(dpi, 96u) << "Wine on a virtual display reports 96";
    LabelCtrl label;
    label.create(host(), 105, "x");
    label.place({1440, 720, 2880, 285});
    RECT r{};
    GetWindowRect(label.hwnd(), &r);
    MapWindowPoints(nullptr, host(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 96);
    EXPECT_EQ(r.top, 48);
    EXPECT_EQ(r.right - r.left, 192);
    EXPECT_EQ(r.bottom - r.top, 19);
    EXPECT_EQ(twipsToPixels(1440, 144), 144);
    EXPECT_DOUBLE_EQ(pixelsToTwips(144, 144), 1440);
}

TEST_F(Controls, ListBoxHoldsWhatItIsGiven) {
    ListBoxCtrl list;
    list.create(host(), 106, "Users");
    list.place({120, 240, 2535, 3000});
    list.assign({"Everybody", "Smith John : (3)", "Ünal Ay : (0)"});
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_EQ(list.itemText(2), "Ünal Ay : (0)");
    list.setCurrentIndex(1);
    EXPECT_EQ(list.currentIndex(), 1);
    list.setCurrentIndex(-1);
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_EQ(list.itemText(7), "");
}

TEST_F(Controls, ListViewShowsAHundredThousandRowsOfTheStore) {
    GridData cells = groups(100000);
    ListViewCtrl list;
    gList = &list;
    list.create(host(), 107, "Groups", &cells);
    list.place({0, 0, 8415, 9000});
    for (int c = 0; c < 4; ++c) list.setColumnWidth(c, 2000);
    list.setColumnWidth(4, 0);
    list.refresh();

    EXPECT_EQ(ListView_GetItemCount(list.hwnd()), 100000);
    EXPECT_EQ(headerText(list.hwnd(), 0), L"Family");
    EXPECT_EQ(headerText(list.hwnd(), 3), L"Plugin Created");
    EXPECT_EQ(ListView_GetColumnWidth(list.hwnd(), 1), 133);  // 2000 twips at 96 DPI
    EXPECT_EQ(ListView_GetColumnWidth(list.hwnd(), 4), 0);
    EXPECT_EQ(itemText(list.hwnd(), 0, 1), L"Group 100000");
    EXPECT_EQ(itemText(list.hwnd(), 99999, 1), L"Group 1");
    EXPECT_EQ(itemText(list.hwnd(), 99999, 4), L"1");
    EXPECT_EQ(GetWindowTextLengthW(list.hwnd()) > 0, true);

    // The store changes; the list shows the change once refreshed.
    cells.setRows(cells.FixedRows());
    cells.AddItem("Contact\tOnly\tMe\t\t0");
    list.refresh();
    EXPECT_EQ(ListView_GetItemCount(list.hwnd()), 1);
    EXPECT_EQ(itemText(list.hwnd(), 0, 0), L"Contact");
}

// Row tips put a procedure of their own before the list's: the list still
// answers its own messages through it, the tip's window comes with the first
// mouse move, and a refresh that changes nothing leaves the columns as they
// are while one that changes the store shows it.
TEST_F(Controls, RowTipsKeepTheListsOwnBehaviourAndMakeTheTipOnTheFirstMove) {
    GridData cells = groups(10);
    ListViewCtrl list;
    gList = &list;
    list.create(host(), 109, "Groups", &cells);
    list.place({0, 0, 8415, 3000});
    for (int c = 0; c < 4; ++c) list.setColumnWidth(c, 2000);
    list.setColumnWidth(4, 0);
    list.refresh();
    std::vector<int> asked;
    list.enableRowTips([&](int row) {
        asked.push_back(row);
        return "Row " + std::to_string(row);
    });
    const LONG_PTR procedure = GetWindowLongPtrW(list.hwnd(), GWLP_WNDPROC);
    list.enableRowTips([](int) { return std::string("again"); });
    EXPECT_EQ(GetWindowLongPtrW(list.hwnd(), GWLP_WNDPROC), procedure) << "wrapped once";
    EXPECT_EQ(list.tipWindow(), nullptr) << "no tip window before the mouse came";

    EXPECT_EQ(ListView_GetItemCount(list.hwnd()), 10);
    EXPECT_EQ(itemText(list.hwnd(), 2, 1), L"Group 8");
    RECT row{};
    ASSERT_TRUE(ListView_GetItemRect(list.hwnd(), 2, &row, LVIR_BOUNDS));
    SendMessageW(list.hwnd(), WM_MOUSEMOVE, 0,
                 MAKELPARAM(row.left + 20, (row.top + row.bottom) / 2));
    ASSERT_NE(list.tipWindow(), nullptr);
    wchar_t cls[32] = {};
    GetClassNameW(list.tipWindow(), cls, 32);
    EXPECT_STREQ(cls, TOOLTIPS_CLASSW);
    EXPECT_EQ(list.rowAt(POINT{row.left + 20, (row.top + row.bottom) / 2}), 3);

    // Nothing changed: widths, titles and rows stay; a column the user
    // widened is set back to the grid's width only when the grid's changes.
    ListView_SetColumnWidth(list.hwnd(), 1, 50);
    list.refresh();
    EXPECT_EQ(ListView_GetColumnWidth(list.hwnd(), 1), 133) << "the grid's width again";
    EXPECT_EQ(headerText(list.hwnd(), 2), L"Plugin Create By");
    // A new title, other rows.
    cells.setTextMatrix(0, 2, "Created by");
    cells.setRows(cells.FixedRows());
    cells.AddItem("Contact\tOnly\tMe\t\t0");
    list.refresh();
    EXPECT_EQ(headerText(list.hwnd(), 2), L"Created by");
    EXPECT_EQ(ListView_GetItemCount(list.hwnd()), 1);
    EXPECT_EQ(itemText(list.hwnd(), 0, 1), L"Only");
    EXPECT_EQ(list.tipWindow() != nullptr, true);
}

TEST_F(Controls, AClickOnAHeaderNamesItsColumn) {
    GridData cells = groups(3);
    ListViewCtrl list;
    gList = &list;
    list.create(host(), 108, "Groups", &cells);
    list.place({0, 0, 8415, 3000});
    for (int c = 0; c < 4; ++c) list.setColumnWidth(c, 2000);
    list.setColumnWidth(4, 0);
    list.refresh();
    int clicked = -1;
    list.onHeaderClick = [&](int col) { clicked = col; };

    // The mouse, as the user presses it on the middle of the third header.
    HWND header = ListView_GetHeader(list.hwnd());
    RECT item{};
    ASSERT_TRUE(Header_GetItemRect(header, 2, &item));
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(header, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(clicked, 2);
    EXPECT_EQ(list.mouseRow(), 0);
    EXPECT_EQ(list.mouseCol(), 2);
}

}  // namespace
}  // namespace torvane::winui
