// Torvane on Windows: which saved groups can each user of the database see?
#include <objbase.h>

#include <cstdlib>
#include <cstring>

#include "history/history_file.h"
#include "mainwindow/main_prompts.h"
#include "mainwindow/program_options.h"
#include "mainwindow/review_file_writer.h"
#include "mainwindow/win32/frmTorvane_win.h"

namespace {

// The object model on this thread, for the settings' Registry object and the
// spreadsheet application; ended after both are released.
struct Apartment {
    Apartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~Apartment() { CoUninitialize(); }
};

// The answer to --help or --version: on standard output when the caller gave
// one (a redirection, a pipe), else on the console it was started from, else
// in a message box, a window program having no console of its own.
int printAnswer(const char* text) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    bool ownHandle = false;
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
        ownHandle = out != INVALID_HANDLE_VALUE;
    }
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        MessageBoxA(nullptr, text, "Torvane", MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    const DWORD size = static_cast<DWORD>(std::strlen(text));
    DWORD written = 0;
    const bool ok = WriteFile(out, text, size, &written, nullptr) && written == size;
    if (ownHandle) CloseHandle(out);
    return ok ? 0 : 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    // --help and --version before any window, in the arguments as the C
    // library splits the command line: the shell's CommandLineToArgvW would
    // load the shell at every start.
    if (__wargv) {
        if (const char* answer = torvane::answerWithoutWindow(__argc, __wargv))
            return printAnswer(answer);
    }
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES |
                                                       ICC_PROGRESS_CLASS | ICC_DATE_CLASSES |
                                                       ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    Apartment apartment;
    // Start-up's own trap: the window is not on screen yet.
    torvane::WinMessageBoxes boxes;
    torvane::StandardMainPrompts report(boxes);
    // Tools, "Access review…" writes its report through the review library.
    torvane::ReviewFileWriter reviewWriter;
    torvane::MainWindowServices services;
    services.reviewWriter = &reviewWriter;
    // Tools, "As of…" reads the history file the settings name.
    services.openHistory = [](const std::string& path) {
        return std::unique_ptr<torvane::history::HistorySource>(
            torvane::history::HistoryFile::openForReading(path));
    };
    try {
        torvane::WinMainWindow window;
        torvane::MainWindowLogic logic(window, services);
        window.attach(logic);
        if (!logic.load()) return 0;
        window.show(show);
        return window.runMessageLoop();
    } catch (const torvane::RaisedError& e) {
        report.reportRunTimeError(e);
    } catch (const std::exception& e) {
        report.reportRunTimeError(torvane::kInternalError.error(e.what()));
    } catch (...) {
        report.reportRunTimeError(torvane::kInternalError.error());
    }
    return 1;
}
