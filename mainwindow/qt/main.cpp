// Torvane: which saved groups can each user of the database see?
#include <QApplication>
#include <csignal>
#include <cstdio>

#include "mainwindow/main_prompts.h"
#include "mainwindow/program_options.h"
#include "mainwindow/qt/end_on_signal.h"
#include "mainwindow/qt/frmTorvane.h"
#include "mainwindow/qt/program_icon.h"
#include "mainwindow/review_file_writer.h"
#include "settings/qt/message_boxes_qt.h"

namespace {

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
    // --help and --version before the application object, which needs a
    // display that these do not.
    if (const char* answer = torvane::answerWithoutWindow(argc, argv)) {
        std::fputs(answer, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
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
