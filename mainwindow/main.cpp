// Torvane: which saved groups can each user of the database see?
#include <QApplication>

#include "mainwindow/frmTorvane.h"
#include "mainwindow/main_prompts.h"
#include "mainwindow/program_icon.h"

// Loads the main window before showing it. When load returns false the program ends with code 0
// and the window is not shown; an exception that reaches the handlers is reported as a run-time
// error and gives exit code 1.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Torvane"));
    torvane::installProgramIcon();
    try {
        torvane::frmTorvane window;
        if (!window.load()) return 0;
        window.show();
        return QApplication::exec();
    } catch (const torvane::RaisedError& e) {
        torvane::showRunTimeError(e);
        return 1;
    } catch (const std::exception& e) {
        torvane::showRunTimeError(torvane::kInternalError.error(e.what()));
        return 1;
    } catch (...) {
        torvane::showRunTimeError(torvane::kInternalError.error());
        return 1;
    }
}
