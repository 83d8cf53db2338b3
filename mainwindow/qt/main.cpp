// Torvane: which saved groups can each user of the database see?
#include <QApplication>

#include "mainwindow/qt/frmTorvane.h"
#include "mainwindow/main_prompts.h"
#include "mainwindow/review_file_writer.h"
#include "mainwindow/qt/program_icon.h"
#include "settings/qt/message_boxes_qt.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Torvane"));
    torvane::installProgramIcon();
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
