// Start-up of Torvane inside one process, phase by phase: from the program's
// start (before the application object) to the filled list painted, on the
// demo database and on the generator's 20 000 users (200 000 groups, 100 000
// grants). The statements are timed as the window sends them; the spreadsheet
// application's creation is timed too. Run under a display:
//   xvfb-run -a <build>/bench/startup_bench
//   xvfb-run -a <build>/bench/startup_bench <build>/spreadsheet/SpreadsheetServer.so
// It works in a private settings store of its own: the Registry library (and
// the server, when given) are registered there and the settings point at the
// database, as scripts/run does for the user's own store. bench/startup_time.sh
// times the whole program from outside (the loading of its libraries included).
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/generated_database.h"
#include "mainwindow/qt/frmTorvane.h"
#include "mainwindow/qt/program_icon.h"

namespace {

bool run(const QString& program, const QStringList& args) {
    return QProcess::execute(program, args) == 0;
}

// The statements and the opening as the window sends them, each timed.
struct Timings {
    qint64 openMs = 0;
    std::vector<qint64> executeMs;
};

class TimedConnection : public torvane::Connection {
  public:
    TimedConnection(std::unique_ptr<torvane::Connection> real, Timings& t)
        : real_(std::move(real)), t_(t) {}
    void Close() override { real_->Close(); }
    void Open(const std::string& connectionString, const std::string& user,
              const std::string& password, int32_t options) override {
        QElapsedTimer timer;
        timer.start();
        real_->Open(connectionString, user, password, options);
        t_.openMs += timer.elapsed();
    }
    bool isOpen() const override { return real_->isOpen(); }
    std::unique_ptr<torvane::Recordset> Execute(const std::string& commandText) override {
        QElapsedTimer timer;
        timer.start();
        auto rs = real_->Execute(commandText);
        t_.executeMs.push_back(timer.elapsed());
        return rs;
    }
    // The user list in parts, timed as one statement.
    int concurrentReads() const override { return real_->concurrentReads(); }
    std::vector<std::unique_ptr<torvane::Recordset>> ExecuteTogether(
        const std::vector<std::string>& commandTexts) override {
        QElapsedTimer timer;
        timer.start();
        auto parts = real_->ExecuteTogether(commandTexts);
        t_.executeMs.push_back(timer.elapsed());
        return parts;
    }
    int32_t CommandTimeout() const override { return real_->CommandTimeout(); }
    void setCommandTimeout(int32_t seconds) override { real_->setCommandTimeout(seconds); }
    torvane::SqlDialect dialect() const override { return real_->dialect(); }

  private:
    std::unique_ptr<torvane::Connection> real_;
    Timings& t_;
};

int startOn(int argc, char** argv, const std::string& database, const QString& server) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    if (!run(QStringLiteral(REGSVR_PATH), {"/s", QStringLiteral(REGISTRY_LIBRARY)}) ||
        (!server.isEmpty() && !run(QStringLiteral(REGSVR_PATH), {"/s", server})) ||
        !run(QStringLiteral(SEED_SETTINGS), {QString::fromStdString("sqlite:" + database)})) {
        std::fprintf(stderr, "startup_bench: could not prepare the settings store\n");
        return 2;
    }

    QElapsedTimer sinceStart;
    sinceStart.start();
    auto app = std::make_unique<QApplication>(argc, argv);
    torvane::installProgramIcon();
    const qint64 appMs = sinceStart.elapsed();
    qint64 creationMs = -1;
    bool created = false;
    Timings timings;
    torvane::MainWindowServices services;
    services.makeSpreadsheetApp = [&] {
        QElapsedTimer creation;
        creation.start();
        try {
            torvane::DispatchRef xl = torvane::createSpreadsheetApp();
            creationMs = creation.elapsed();
            created = true;
            return xl;
        } catch (...) {
            creationMs = creation.elapsed();
            throw;
        }
    };
    services.makeConnection = [&timings]() -> std::unique_ptr<torvane::Connection> {
        return std::make_unique<TimedConnection>(torvane::createConnection(), timings);
    };
    int status = 0;
    {
        torvane::frmTorvane window(services);
        const qint64 builtMs = sinceStart.elapsed();
        if (!window.load()) return 1;
        const qint64 loadedMs = sinceStart.elapsed();
        // The window is shown once the load is over, filled, and painted.
        window.show();
        if (!QTest::qWaitForWindowExposed(&window, 30000)) status = 1;
        QCoreApplication::processEvents();
        const qint64 paintedMs = sinceStart.elapsed();

        qint64 statementsMs = 0;
        for (qint64 ms : timings.executeMs) statementsMs += ms;
        std::printf("spreadsheet server registered: %s; xlApp created: %s, in %lld ms\n",
                    server.isEmpty() ? "no" : "yes", created ? "yes" : "no",
                    static_cast<long long>(creationMs));
        std::printf("  application object (Qt, the display)  %5lld ms\n",
                    static_cast<long long>(appMs));
        std::printf("  main window built                     %5lld ms\n",
                    static_cast<long long>(builtMs - appMs));
        std::printf("  load: settings, connection, list, grid %5lld ms\n",
                    static_cast<long long>(loadedMs - builtMs));
        std::printf("    of which opening the database       %5lld ms\n",
                    static_cast<long long>(timings.openMs));
        std::printf("    of which the user list statement    %5lld ms\n",
                    static_cast<long long>(timings.executeMs.empty() ? 0 : timings.executeMs[0]));
        std::printf("    of which the other %zu statements     %5lld ms\n",
                    timings.executeMs.empty() ? 0 : timings.executeMs.size() - 1,
                    static_cast<long long>(statementsMs -
                                           (timings.executeMs.empty() ? 0 : timings.executeMs[0])));
        std::printf("  the filled window shown and painted   %5lld ms\n",
                    static_cast<long long>(paintedMs - loadedMs));
        std::printf("  start to the filled list painted      %5lld ms\n",
                    static_cast<long long>(paintedMs));
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const QString server = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::printf("== the demo database\n");
    std::fflush(stdout);
    int status = startOn(argc, argv, DEMO_DATABASE, server);
    std::printf("== 20 000 users, 200 000 groups, 100 000 grants\n");
    std::fflush(stdout);
    const std::string generated =
        torvane::bench::generatedDatabase(torvane::GeneratorSizes{20000, 200000, 100000, 1});
    status = std::max(status, startOn(argc, argv, generated, server));
    return status;
}
