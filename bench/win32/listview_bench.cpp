// Figures, not a test: the Windows group grid with 100 000 rows. Filling the
// store, showing it in the list-view (owner data: the count is set, the cells
// are asked for as the first page draws) and sorting by a column both ways,
// each shown again. Under Wine it needs a display (bench/windows_figures.sh).
#include <chrono>
#include <cstdio>
#include <string>

#include "winui/controls.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Points at the list in main() from just before its create() until the figures are printed. While
// it is null, hostProc leaves WM_NOTIFY to the default procedure.
torvane::winui::ListViewCtrl* gList = nullptr;

// The list-view sends its notifications to its parent, so the host has to pass them on. `result`
// is returned only when handleNotify accepts the message; the rest falls through to
// DefWindowProcW.
LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_NOTIFY && gList) {
        LRESULT result = 0;
        if (gList->handleNotify(*reinterpret_cast<NMHDR*>(lp), result)) return result;
    }
    return DefWindowProcW(window, message, wp, lp);
}

}  // namespace

int main() {
    using namespace torvane;
    INITCOMMONCONTROLSEX init{sizeof init, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = hostProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"TorvaneListViewBench";
    RegisterClassExW(&cls);
    // Declared before `list`, so it is destroyed after it.
    winui::WindowOwner host(CreateWindowExW(0, cls.lpszClassName, L"bench",
                                            WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 800,
                                            nullptr, nullptr, cls.hInstance, nullptr));
    if (!host.get()) {
        std::fprintf(stderr, "listview_bench: no window (no display?)\n");
        return 1;
    }
    constexpr int kRows = 100000;
    const char* families[] = {"Account", "Contact", "Opportunity"};

    auto start = Clock::now();
    GridData cells;
    cells.setTextMatrix(0, 0, "Family");
    cells.setTextMatrix(0, 1, "Plugin Name");
    cells.setTextMatrix(0, 2, "Plugin Create By");
    cells.setTextMatrix(0, 3, "Plugin Created");
    // A fixed seed gives the same rows on each run. The unsigned product wraps modulo 2^32: the
    // first step yields 3554416254, and modulo 1000003 that makes the first name "Group 405592".
    unsigned seed = 12345;
    for (int i = 0; i < kRows; ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::string n = std::to_string(seed % 1000003u);
        cells.AddItem(std::string(families[i % 3]) + "\tGroup " + n + "\tuser" +
                      std::to_string(i % 97) + "\t2/5/2004 2:03:09 PM\t2004036" + n);
    }
    const double fill = msSince(start);

    winui::ListViewCtrl list;
    // Set before create(), so that notifications sent while the control is being made already
    // reach it.
    gList = &list;
    start = Clock::now();
    list.create(host.get(), 100, "Groups", &cells);
    list.place({0, 0, 12000, 11000});
    for (int c = 0; c < 4; ++c) list.setColumnWidth(c, 2000);
    // The fifth cell of each row, "2004036" and the number, is stored but gets no width on screen.
    list.setColumnWidth(4, 0);
    list.refresh();
    // main() runs no message loop, so the paint is forced here; otherwise the drawing would not be
    // part of the measured time.
    UpdateWindow(list.hwnd());
    const double show = msSince(start);

    double sorts[2] = {};
    for (int i = 0; i < 2; ++i) {
        start = Clock::now();
        // Row and column selections are set before setSort, with column 1 as both ends of the
        // column range. The store is not refilled between passes, so the descending sort starts
        // from the ascending result.
        cells.setRow(0);
        cells.setRowSel(0);
        cells.setCol(1);
        cells.setColSel(1);
        cells.setSort(i == 0 ? kSortStringNoCaseAscending : kSortStringNoCaseDescending);
        list.refresh();
        UpdateWindow(list.hwnd());
        sorts[i] = msSince(start);
    }
    start = Clock::now();
    // Item indexes start at 0, so the last of 100000 rows is 99999.
    ListView_EnsureVisible(list.hwnd(), kRows - 1, FALSE);
    UpdateWindow(list.hwnd());
    const double toEnd = msSince(start);

    std::printf(
        "list-view, %d rows: store filled %.0f ms; shown %.0f ms (%d items); "
        "sorted by name ascending %.0f ms, descending %.0f ms (each shown again); "
        "scrolled to the last row %.0f ms\n",
        kRows, fill, show, ListView_GetItemCount(list.hwnd()), sorts[0], sorts[1], toEnd);
    gList = nullptr;
    return 0;
}
