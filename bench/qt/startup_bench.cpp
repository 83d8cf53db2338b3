// Start-up time of Torvane on the demo database: from the program's start
// (before the application object) to the main window shown, and within it the
// creation of the spreadsheet application object. Run under a display, once
// with nothing registered for "Excel.Application" and once with the
// spreadsheet server registered:
//   xvfb-run -a <build>/bench/startup_bench
//   xvfb-run -a <build>/bench/startup_bench <build>/spreadsheet/SpreadsheetServer.so
// It works in a private settings store of its own: the Registry library (and
// the server, when given) are registered there and the settings point at the
// demo database, as scripts/run does for the user's own store.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include "mainwindow/qt/frmTorvane.h"
#include "mainwindow/qt/program_icon.h"

namespace {

bool run(const QString& program, const QStringList& args) {
    return QProcess::execute(program, args) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    const QString server = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (!run(QStringLiteral(REGSVR_PATH), {"/s", QStringLiteral(REGISTRY_LIBRARY)}) ||
        (!server.isEmpty() && !run(QStringLiteral(REGSVR_PATH), {"/s", server})) ||
        !run(QStringLiteral(SEED_SETTINGS), {QStringLiteral("sqlite:" DEMO_DATABASE)})) {
        std::fprintf(stderr, "startup_bench: could not prepare the settings store\n");
        return 2;
    }

    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    torvane::installProgramIcon();
    qint64 creationMs = -1;
    bool created = false;
    torvane::MainWindowServices services;
    services.makeSpreadsheetApp = [&] {
        QElapsedTimer creation;
        creation.start();
        try {
            torvane::DispatchRef app = torvane::createSpreadsheetApp();
            creationMs = creation.elapsed();
            created = true;
            return app;
        } catch (...) {
            creationMs = creation.elapsed();
            throw;
        }
    };
    torvane::frmTorvane window(services);
    if (!window.load()) return 1;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 30000)) return 1;
    const qint64 shownMs = sinceStart.elapsed();

    std::printf("spreadsheet server registered: %s\n", server.isEmpty() ? "no" : "yes");
    std::printf("xlApp created: %s, in %lld ms\n", created ? "yes" : "no",
                static_cast<long long>(creationMs));
    std::printf("start to main window shown: %lld ms\n", static_cast<long long>(shownMs));
    return 0;
}
