// Torvane on Windows: which saved groups can each user of the database see?
#include <objbase.h>

#include "mainwindow/main_prompts.h"
#include "mainwindow/review_file_writer.h"
#include "mainwindow/win32/frmTorvane_win.h"

namespace {

// The object model on this thread, for the settings' Registry object and the
// spreadsheet application; ended after both are released.
struct Apartment {
    Apartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~Apartment() { CoUninitialize(); }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    Apartment apartment;
    // Start-up's own trap: the window is not on screen yet.
    torvane::WinMessageBoxes boxes;
    torvane::StandardMainPrompts report(boxes);
    // Tools, "Access review…" writes its report through the review library.
    torvane::ReviewFileWriter reviewWriter;
    torvane::MainWindowServices services;
    services.reviewWriter = &reviewWriter;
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
