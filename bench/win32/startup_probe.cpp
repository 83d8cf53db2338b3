// Times a Windows program from its start to its filled window, as a user
// would see it: from CreateProcess until a visible top-level window of the
// program, at least 200 pixels high, holds a list box or list-view with at
// least one entry and answers a message (so the work that filled it is over
// and the window is back at its message loop). Then it ends the program.
//
//   startup_probe.exe PROGRAM.exe [ARGUMENTS...]
//
// Prints "<seconds> s" on success; exit status 1 when the program ended or
// 60 s passed first. Under Wine this counts Wine's start of a process too,
// the same for every program measured.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct Search {
    DWORD process = 0;
    HWND found = nullptr;
};

bool hasEntries(HWND control) {
    wchar_t name[64] = {};
    GetClassNameW(control, name, 64);
    if (_wcsicmp(name, L"ListBox") == 0) {
        const LRESULT n = SendMessageW(control, LB_GETCOUNT, 0, 0);
        return n != LB_ERR && n > 0;
    }
    if (_wcsicmp(name, L"SysListView32") == 0) return SendMessageW(control, 0x1004, 0, 0) > 0;
    return false;  // 0x1004: LVM_GETITEMCOUNT
}

BOOL CALLBACK findFilledChild(HWND child, LPARAM found) {
    if (IsWindowVisible(child) && hasEntries(child)) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK findWindow(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<Search*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search.process || !IsWindowVisible(window)) return TRUE;
    RECT r{};
    GetWindowRect(window, &r);
    if (r.bottom - r.top < 200) return TRUE;
    bool filled = false;
    EnumChildWindows(window, findFilledChild, reinterpret_cast<LPARAM>(&filled));
    if (!filled) return TRUE;
    search.found = window;
    return FALSE;
}

// The probe's own command line without its first word.
std::wstring programCommandLine() {
    const wchar_t* line = GetCommandLineW();
    bool quoted = false;
    for (; *line; ++line) {
        if (*line == L'"') quoted = !quoted;
        if (*line == L' ' && !quoted) break;
    }
    while (*line == L' ') ++line;
    return line;
}

}  // namespace

int main() {
    std::wstring command = programCommandLine();
    if (command.empty()) {
        std::fprintf(stderr, "usage: startup_probe.exe PROGRAM.exe [ARGUMENTS...]\n");
        return 2;
    }
    LARGE_INTEGER frequency{}, start{}, now{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &child)) {
        std::fprintf(stderr, "startup_probe: cannot start the program (error %lu)\n",
                     GetLastError());
        return 2;
    }
    auto seconds = [&] {
        QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart - start.QuadPart) /
               static_cast<double>(frequency.QuadPart);
    };
    int status = 1;
    for (;;) {
        Search search;
        search.process = child.dwProcessId;
        EnumWindows(findWindow, reinterpret_cast<LPARAM>(&search));
        DWORD_PTR answer = 0;
        if (search.found &&
            SendMessageTimeoutW(search.found, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer)) {
            // And then idle, waiting for input: what the fill changed has
            // been painted.
            WaitForInputIdle(child.hProcess, 30000);
            std::printf("%.3f s\n", seconds());
            status = 0;
            break;
        }
        if (WaitForSingleObject(child.hProcess, 2) == WAIT_OBJECT_0) {
            std::fprintf(stderr, "startup_probe: the program ended before its window was filled\n");
            break;
        }
        if (seconds() > 60) {
            std::fprintf(stderr, "startup_probe: no filled window after 60 s\n");
            break;
        }
    }
    TerminateProcess(child.hProcess, 0);
    WaitForSingleObject(child.hProcess, 10000);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return status;
}
