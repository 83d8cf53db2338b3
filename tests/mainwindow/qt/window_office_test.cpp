// The export end to end: the real main window on a small SQLite database,
// the spreadsheet server registered by name, the real office on the virtual
// display that tests/spreadsheet/with-xvfb provides, and what the office then
// holds read back by office_readback, a process with a connection of its own.
#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <sstream>

#include "database/sqlite_script.h"
#include "grid/qt/flexgrid.h"
#include "mainwindow/qt/frmTorvane.h"

using namespace torvane;

namespace {

// One document as office_readback prints it.
struct ShownDocument {
    QString header;  // "visible <0|1> left <per column>"
    std::vector<std::vector<std::string>> texts;
};

std::vector<ShownDocument> documentsInTheOffice(int rows, int columns) {
    QProcess reader;
    reader.start(QStringLiteral(OFFICE_READBACK),
                 {QString::number(rows), QString::number(columns)});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        qWarning("office_readback: %s", reader.readAllStandardError().constData());
        return {};
    }
    std::vector<ShownDocument> documents;
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("document "))) {
            documents.push_back({line.section(u' ', 2), {}});
        } else if (!documents.empty() && static_cast<int>(documents.back().texts.size()) < rows) {
            std::vector<std::string> row;
            for (const QString& cell : line.split(u'\t')) row.push_back(cell.toStdString());
            documents.back().texts.push_back(row);
        }
    }
    return documents;
}

class ReportedErrors : public MainPrompts {
  public:
    std::vector<RaisedError> reported;
    bool askRetryWithLongerTimeout() override { return false; }
    void reportRunTimeError(const RaisedError& error) override { reported.push_back(error); }
    // These tests run no access review: one would show up as an error.
    void reportReviewFailed(const std::string& path, const std::string& reason) override {
        reported.emplace_back(0, "review " + path, reason);
    }
    void reportReviewNotOpened(const std::string& path) override {
        reported.emplace_back(0, "review " + path, "not opened");
    }
    // Nor do they look at a history.
    void reportHistoryUnreadable(const std::string& path, const std::string& reason) override {
        reported.emplace_back(0, "history " + path, reason);
    }
    void reportHistoryEmpty(const std::string& path) override {
        reported.emplace_back(0, "history " + path, "empty");
    }
};

}  // namespace

class WindowOfficeTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dataDir_;
    ReportedErrors prompts_;

    template <class T>
    static T* child(QWidget* window, const char* name) {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }

  private slots:
    void initTestCase() {
        QVERIFY(dataDir_.isValid());
        const std::string database = dataDir_.filePath("window.sqlite").toStdString();
        std::ifstream in(WINDOW_FIXTURE_SQL);
        std::stringstream script;
        script << in.rdbuf();
        buildSqliteDatabaseFromScript(script.str(), database);
        QCOMPARE(QProcess::execute(QStringLiteral(SEED_SETTINGS),
                                   {QString::fromStdString("sqlite:" + database)}),
                 0);
    }

    // Registered but unable to show a spreadsheet here: the export is off for
    // the run, without a word.
    void noOfficeOrNoDisplayDisablesTheExport_data() {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("no display") << QByteArray("DISPLAY") << QByteArray();
        QTest::newRow("no office")
            << QByteArray("UNO_PATH") << QByteArray("/nonexistent/libreoffice/program");
    }

    void noOfficeOrNoDisplayDisablesTheExport() {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        const bool had = qEnvironmentVariableIsSet(variable.constData());
        const QByteArray old = qgetenv(variable.constData());
        if (value.isEmpty())
            qunsetenv(variable.constData());
        else
            qputenv(variable.constData(), value);
        MainWindowServices services;
        services.mainPrompts = &prompts_;
        frmTorvane window(services);
        const bool loaded = window.load();
        if (had)
            qputenv(variable.constData(), old);
        else
            qunsetenv(variable.constData());
        QVERIFY(loaded);
        QVERIFY(!child<QAction>(&window, "mnuExcel")->isEnabled());
        QVERIFY(!child<QPushButton>(&window, "cmdExportToExcel")->isEnabled());
        QVERIFY(prompts_.reported.empty());
    }

    // The menu item, Ctrl+E and the button each add one shown document whose
    // first sheet holds the grid as sorted on screen, columns A to D left-
    // aligned and nothing in column E; the documents stay after Torvane ends.
    void exportsTheShownGridThroughMenuShortcutAndButton() {
        MainWindowServices services;
        services.mainPrompts = &prompts_;
        auto window = std::make_unique<frmTorvane>(services);
        QVERIFY(window->load());
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QVERIFY(child<QAction>(window.get(), "mnuExcel")->isEnabled());
        QVERIFY(child<QPushButton>(window.get(), "cmdExportToExcel")->isEnabled());

        auto* list = child<QListWidget>(window.get(), "lstUsers");
        auto* grid = child<FlexGrid>(window.get(), "flxGroups");
        const auto smith = list->findItems(QStringLiteral("Smith Ann : (4)"), Qt::MatchExactly);
        QCOMPARE(smith.size(), 1);
        list->setCurrentItem(smith[0]);
        grid->flushPendingRows();
        QHeaderView* header = grid->horizontalHeader();
        const QPoint created(header->sectionViewportPosition(3) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, created);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, created);  // descending

        std::vector<std::vector<std::string>> expected;
        for (int r = 0; r < grid->Rows(); ++r) {
            expected.emplace_back();
            for (int c = 0; c < 4; ++c)
                expected.back().push_back(grid->TextMatrix(r, c).toStdString());
            expected.back().push_back("");
        }
        expected.emplace_back(5, "");
        QCOMPARE(expected[0][3], std::string("Plugin Created"));
        QVERIFY(expected.size() > 3);

        child<QAction>(window.get(), "mnuExcel")->trigger();
        QTest::keyClick(list, Qt::Key_E, Qt::ControlModifier);
        child<QPushButton>(window.get(), "cmdExportToExcel")->click();
        for (const RaisedError& e : prompts_.reported) qWarning("%s", e.description().c_str());
        QVERIFY(prompts_.reported.empty());
        QVERIFY(window->isVisible());

        const int rows = static_cast<int>(expected.size());
        std::vector<ShownDocument> documents = documentsInTheOffice(rows, 5);
        QCOMPARE(documents.size(), size_t{3});
        for (const ShownDocument& doc : documents) {
            QCOMPARE(doc.header, QString("visible 1 left 11110"));
            QCOMPARE(doc.texts, expected);
        }

        window.reset();  // terminate: xlApp is released, the office is not asked to quit
        documents = documentsInTheOffice(rows, 5);
        QCOMPARE(documents.size(), size_t{3});
        for (const ShownDocument& doc : documents)
            QCOMPARE(doc.header, QString("visible 1 left 11110"));
    }
};

int main(int argc, char** argv) {
    // Registered in the private configuration folder that with-xvfb gives.
    for (const char* library : {REGISTRY_LIBRARY, SPREADSHEET_SERVER_PATH}) {
        if (QProcess::execute(QStringLiteral(REGSVR_PATH), {"/s", QString::fromUtf8(library)}) !=
            0) {
            qCritical("could not register %s", library);
            return 2;
        }
    }
    QApplication app(argc, argv);
    WindowOfficeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_office_test.moc"
