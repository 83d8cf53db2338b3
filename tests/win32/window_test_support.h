// What the tests of the Windows program's windows share: the settings
// written as the program reads them, the message pump, the texts of lists and
// controls, clicks where the mouse would, the top-level windows by caption,
// and a script of steps run from a timer while a modal window's own loop runs.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "mainwindow/win32/frmTorvane_win.h"
#include "winui/controls.h"

namespace torvane::wintest {

constexpr const wchar_t* kSettingsKey = L"Software\\Quennel\\Torvane\\Connection Settings";

inline std::string windowsPath(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return "Z:" + path;
}

inline const std::string kDemoServer = "sqlite:" + windowsPath(TORVANE_DEMO_DATABASE);

inline void storeSettings(const std::string& server) {
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring value = winui::wide(server);
    RegSetValueExW(key, L"server", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// One more text value under the settings key, as the program stores it.
inline void storeSetting(const wchar_t* name, const std::string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring value = winui::wide(text);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

inline std::string storedSetting(const wchar_t* name) {
    wchar_t buffer[1024] = {};
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_SZ, nullptr, buffer,
                     &size) != ERROR_SUCCESS)
        return "(none)";
    return winui::narrow(buffer);
}

inline std::string storedServer() {
    wchar_t buffer[512] = {};
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, L"server", RRF_RT_REG_SZ, nullptr, buffer,
                     &size) != ERROR_SUCCESS)
        return "(none)";
    return winui::narrow(buffer);
}

// Handles the messages that arrive within `ms` milliseconds, as the loop would.
inline void pump(WinMainWindow& w, int ms) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return;
            w.dispatch(msg);
        }
        Sleep(10);
    } while (GetTickCount() < end);
}

inline std::vector<std::string> listTexts(HWND list) {
    std::vector<std::string> texts;
    const auto box = winui::ListBoxCtrl::of(list);
    for (int i = 0; i < box.count(); ++i) texts.push_back(box.itemText(i));
    return texts;
}

inline std::string cell(HWND list, int item, int col) {
    wchar_t buffer[512] = {};
    ListView_GetItemText(list, item, col, buffer, 512);
    return winui::narrow(buffer);
}

// The titles of the first `count` columns of a list-view.
inline std::vector<std::string> headerTitles(HWND list, int count) {
    std::vector<std::string> titles;
    HWND header = ListView_GetHeader(list);
    for (int c = 0; c < count; ++c) {
        wchar_t buffer[64] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = buffer;
        item.cchTextMax = 64;
        Header_GetItem(header, c, &item);
        titles.push_back(winui::narrow(buffer));
    }
    return titles;
}

inline std::string windowText(HWND w) {
    return winui::Control::of(w).text();
}

// A mouse click at the middle of `r` in `target`'s client coordinates.
inline void click(HWND target, const RECT& r) {
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(target, WM_LBUTTONUP, 0, at);
}

inline void clickUser(HWND list, int index) {
    RECT r{};
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    click(list, r);
}

inline void clickHeader(HWND grid, int col) {
    HWND header = ListView_GetHeader(grid);
    RECT r{};
    Header_GetItemRect(header, col, &r);
    click(header, r);
}

// A top-level window of this process with this caption, when one is shown.
inline HWND shownWindow(const wchar_t* caption) {
    struct Find {
        const wchar_t* caption;
        HWND found = nullptr;
    } find{caption};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            auto* f = reinterpret_cast<Find*>(p);
            wchar_t text[128] = {};
            GetWindowTextW(w, text, 128);
            if (IsWindowVisible(w) && lstrcmpW(text, f->caption) == 0) {
                f->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.found;
}

// Steps run from a timer while a modal window's own loop runs: each waits
// for its window, acts on it and is then done.
struct ModalScript {
    std::vector<std::function<bool()>> steps;  // true when done
    size_t next = 0;
    std::vector<std::string> seen;
    inline static ModalScript* current = nullptr;
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        if (current && current->next < current->steps.size() && current->steps[current->next]())
            ++current->next;
    }
    explicit ModalScript(std::vector<std::function<bool()>> s) : steps(std::move(s)) {
        current = this;
        timer = SetTimer(nullptr, 0, 50, &ModalScript::tick);
    }
    ~ModalScript() {
        KillTimer(nullptr, timer);
        current = nullptr;
    }
    UINT_PTR timer;
};

}  // namespace torvane::wintest
