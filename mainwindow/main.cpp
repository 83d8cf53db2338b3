// Torvane: which saved groups can each user of the database see?
#include <QApplication>
#include <QIcon>

#include "mainwindow/frmTorvane.h"
#include "mainwindow/main_prompts.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Torvane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/torvane/torvane.ico")));
    try {
        torvane::frmTorvane window;
        if (!window.load()) return 0;
        window.show();
        return QApplication::exec();
    } catch (const torvane::RaisedError& e) {
        torvane::showRunTimeError(e);
        return 1;
    } catch (const std::exception& e) {
        torvane::showRunTimeError(torvane::RaisedError(51, "Torvane", e.what()));
        return 1;
    }
}
