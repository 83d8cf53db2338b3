// Torvane: which saved groups can each user of the database see?
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "mainwindow/main_prompts.h"
#include "mainwindow/qt/end_on_signal.h"
#include "mainwindow/qt/frmTorvane.h"
#include "mainwindow/qt/program_icon.h"
#include "mainwindow/review_file_writer.h"
#include "settings/qt/message_boxes_qt.h"

namespace {

constexpr const char* kUsageText =
    "usage: torvane [--help | --version]\n"
    "\n"
    "Which saved groups each user of the CRM database can see, in a window, on the\n"
    "connection stored by Tools, Configuration. Qt's own options (such as -platform\n"
    "NAME) are taken too.\n"
    "\n"
    "  --help      this text\n"
    "  --version   the program's version\n";

// --help and --version are answered before the application object exists:
// it needs a display, and these need none. Returns true when one was.
bool answeredWithoutWindow(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsageText, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("torvane " TORVANE_VERSION "\n", stdout);
            return true;
        }
    }
    return false;
}

int runWindow(const torvane::EndOnSignal& ending) {
    // Start-up's own trap: the window is not on screen yet.
    torvane::QtMessageBoxes boxes(nullptr);
    torvane::StandardMainPrompts report(boxes);
    // Tools, "Access review…" writes its report through the review library.
    torvane::ReviewFileWriter reviewWriter;
    torvane::MainWindowServices services;
    services.reviewWriter = &reviewWriter;
    try {
        torvane::frmTorvane window(services);
        if (!window.load()) return 0;
        // Asked to end while loading: no window is shown.
        if (ending.received() != 0) return 0;
        window.show();
        return QApplication::exec();
    } catch (const torvane::RaisedError& e) {
        report.reportRunTimeError(e);
        return 1;
    } catch (const std::exception& e) {
        report.reportRunTimeError(torvane::kInternalError.error(e.what()));
        return 1;
    } catch (...) {
        report.reportRunTimeError(torvane::kInternalError.error());
        return 1;
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (answeredWithoutWindow(argc, argv)) return std::fflush(stdout) == 0 ? 0 : 1;
    int status = 0, endedBy = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Torvane"));
        torvane::installProgramIcon();
        // A log-out, systemctl or kill ends the program as File, Exit does.
        const torvane::EndOnSignal ending({SIGTERM, SIGINT, SIGHUP});
        status = runWindow(ending);
        endedBy = ending.received();
    }
    if (endedBy != 0) torvane::endBySignal(endedBy);
    return status;
}
