// The main window on a small SQLite database, driven as a user would: the
// real widgets, the real timer, the real settings store (in a private
// directory), with the dialogs answered by fakes.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolTip>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>

#include "grid/qt/flexgrid.h"
#include "database/sqlite_script.h"
#include "mainwindow/qt/frmTorvane.h"
#include "mainwindow/qt/frmReviewProgress.h"
#include "mainwindow/qt/frmWhoCanSee.h"
#include "mainwindow/qt/program_icon.h"
#include "settings/qt/message_boxes_qt.h"
#include "settings/config.h"
#include "tests/mainwindow/fake_review_writer.h"
#include "tests/spreadsheet/recording_dispatch.h"
#include "tests/mainwindow/spy_connection.h"
#include "tests/settings/qt/modal_script.h"

using namespace torvane;

namespace {

using testing::ConnectionSpy;
using testing::networkFailure;
using testing::sameError;
using testing::SpyConnection;

QTemporaryDir* gConfigHome = nullptr;

class FakeConfigPrompts : public ConfigPrompts {
  public:
    std::string serverToType;           // what the user types as server in the dialog, if anything
    bool checkAgain = false;            // the answer to "Check configuration?"
    std::function<void()> whileAsking;  // runs while "Check configuration?" is open
    int dialogs = 0;
    int checks = 0;
    void showConfigDialog(config& cfg) override {
        ++dialogs;
        if (!serverToType.empty()) cfg.setServer(serverToType);
    }
    bool askCheckConfiguration(const std::string&) override {
        ++checks;
        if (whileAsking) whileAsking();
        return checkAgain;
    }
    void warnSettingNotStored(const std::string&) override {}
};

class FakeMainPrompts : public MainPrompts {
  public:
    std::deque<bool> retryAnswers;
    int retryQuestions = 0;
    std::vector<RaisedError> reported;
    bool askRetryWithLongerTimeout() override {
        ++retryQuestions;
        const bool yes = !retryAnswers.empty() && retryAnswers.front();
        if (!retryAnswers.empty()) retryAnswers.pop_front();
        return yes;
    }
    void reportRunTimeError(const RaisedError& error) override { reported.push_back(error); }
    std::vector<std::string> reviewFailures;  // the reasons
    std::vector<std::string> notOpened;
    void reportReviewFailed(const std::string&, const std::string& reason) override {
        reviewFailures.push_back(reason);
    }
    void reportReviewNotOpened(const std::string& path) override { notOpened.push_back(path); }
    std::vector<std::string> historyProblems;  // the reasons, "empty" for an empty history
    void reportHistoryUnreadable(const std::string&, const std::string& reason) override {
        historyProblems.push_back(reason);
    }
    void reportHistoryEmpty(const std::string&) override { historyProblems.push_back("empty"); }
};

// Where QDesktopServices sends file addresses during the tests: written down
// instead of opened by the desktop's browser.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    void openUrl(const QUrl& url) { opened << url; }
};

// What is in a folder: each file's name and bytes.
std::map<QString, QByteArray> folderContents(const QString& path) {
    std::map<QString, QByteArray> out;
    for (const QFileInfo& info : QDir(path).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(info.absoluteFilePath());
        if (file.open(QIODevice::ReadOnly)) out[info.fileName()] = file.readAll();
    }
    return out;
}

// A step for the save dialog: its question is kept, `typed` goes into the
// file name box and Enter saves.
testing::ModalScript::Step inSaveDialog(const QString& typed, QStringList& seen) {
    return [typed, &seen](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) {
            seen << QStringLiteral("not a file dialog: ") + w->metaObject()->className();
            w->close();
            return;
        }
        seen << dialog->windowTitle() << dialog->nameFilters().join(';') << dialog->defaultSuffix()
             << (dialog->acceptMode() == QFileDialog::AcceptSave ? "save" : "open");
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        seen << (name ? name->text() : QStringLiteral("no name box"));
        if (!name) return dialog->reject();
        if (typed.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        name->setText(typed);
        // Pressed once this step is over: the question it may bring up (replace
        // the file?) is a modal window of its own for the script's next step.
        QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
    };
}

QStringList listEntries(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// The number an entry shows in its parentheses.
int entryCount(const QString& entry) {
    const int open = entry.lastIndexOf(" : (");
    return entry.mid(open + 4, entry.size() - open - 5).toInt();
}

// A real click on an entry of the list, with the given keys held.
void clickEntry(QListWidget* list, int row, Qt::KeyboardModifiers keys = {}) {
    QListWidgetItem* item = list->item(row);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, list->visualItemRect(item).center());
}

// A real click on a column header of the grid.
void clickHeader(FlexGrid* grid, int col) {
    grid->flushPendingRows();
    QHeaderView* header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(col) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

QStringList gridColumn(FlexGrid* grid, int col) {
    QStringList out;
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r) out << grid->TextMatrix(r, col);
    return out;
}

const QStringList kAllUsers = {"Everybody",         "Anderson Smith : (2)", "Baker Rita : (2)",
                               "Johnson Pat : (2)", "Jones Ann : (3)",      "O'Brien Sean : (2)",
                               "Smith Ann : (4)",   "Van Dyke Ann : (2)"};

// The fixture's tables with a crowd in them: `users` users of type N, all
// granted one team that owns `groups` groups.
std::string heavyScript(int users, int groups) {
    std::ifstream in(WINDOW_FIXTURE_SQL);
    std::stringstream fixture;
    fixture << in.rdbuf();
    const std::string text = fixture.str();
    std::string script = text.substr(0, text.find("INSERT INTO"));
    auto id = [](char prefix, int n) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%c%011d", prefix, n);
        return std::string(buf);
    };
    auto batches = [&](const std::string& head, int count, auto row) {
        for (int start = 0; start < count; start += 1000) {
            script += head;
            for (int n = start; n < std::min(count, start + 1000); ++n)
                script += (n == start ? "\n  " : ",\n  ") + row(n);
            script += "\nGO\n";
        }
    };
    batches("INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES", users,
            [&](int n) {
                return "('" + id('U', n) + "', 'u" + std::to_string(n) + "', 'Last" +
                       std::to_string(n) + "', 'First')";
            });
    batches("INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES", users,
            [&](int n) { return "('" + id('U', n) + "', 'U" + std::to_string(n) + "', 'N')"; });
    batches("INSERT INTO sysdba.secrights (accessid, seccodeid) VALUES", users,
            [&](int n) { return "('" + id('U', n) + "', 'F6UJ9A000001')"; });
    static const char* const kFamilies[] = {"Account", "Contact", "Opportunity"};
    batches("INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid) VALUES", groups,
            [&](int n) {
                return "('" + id('P', n) + "', 8, '" + kFamilies[n % 3] + "', 'Group " +
                       std::to_string(n) + "', 'F6UJ9A000001')";
            });
    return script;
}

// The grid row (row 0 the header row) of group `name`, or -1.
int gridRowOf(FlexGrid* grid, const QString& name) {
    for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
        if (grid->TextMatrix(r, 1) == name) return r;
    return -1;
}

// The centre of a data cell in the grid's viewport.
QPoint cellCentre(FlexGrid* grid, int row, int col) {
    grid->flushPendingRows();
    return grid->visualRect(grid->model()->index(row - grid->FixedRows(), col)).center();
}

// The tooltip the grid shows with the pointer resting on `row`.
QString tooltipOfRow(FlexGrid* grid, int row) {
    const QPoint at = cellCentre(grid, row, 1);
    QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

QStringList sortedCopy(QStringList list) {
    list.sort();
    return list;
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dataDir_;
    QString databasePath_;
    QString awkwardPath_;
    ConnectionSpy spy_;
    testing::CallLog calls_;  // what reaches the recording spreadsheet application
    FakeConfigPrompts configPrompts_;
    FakeMainPrompts mainPrompts_;
    testing::FakeReviewWriter writer_;
    UrlRecorder browser_;
    std::unique_ptr<frmTorvane> window_;

    MainWindowServices services() {
        MainWindowServices s;
        s.makeConnection = [this] {
            return std::make_unique<SpyConnection>(createConnection(), spy_);
        };
        s.configPrompts = &configPrompts_;
        s.mainPrompts = &mainPrompts_;
        s.reviewWriter = &writer_;
        return s;
    }

    // A test before may have ended the program, which leaves the application
    // told to quit, and a new modal loop would return at once; one run of the
    // main loop clears that.
    static void clearPendingQuit() {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QApplication::exec();
    }

    // The review's progress window while it is shown, else null.
    static frmReviewProgress* shownReviewProgress() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<frmReviewProgress*>(w); p && p->isVisible()) return p;
        return nullptr;
    }

    // The services with the recording spreadsheet application as xlApp.
    MainWindowServices servicesWithSpreadsheet() {
        MainWindowServices s = services();
        s.makeSpreadsheetApp = [this] {
            calls_.onAppReleased = [this] { spy_.released.push_back("xlApp"); };
            return testing::makeRecordingApp(calls_);
        };
        return s;
    }

    // Stores settings through the program's own path: a dialog that enters the
    // server, a connection attempt, and the save that follows a success.
    void storeServer(const std::string& server) {
        FakeConfigPrompts prompts;
        prompts.serverToType = server;
        config seed(prompts, [] { return createConnection(); });
        try {
            seed.configure();
        } catch (const RaisedError& e) {
            QFAIL(e.description().c_str());
        }
    }

    std::string goodServer() const { return "sqlite:" + databasePath_.toStdString(); }

    template <class T>
    T* child(const char* name) {
        T* w = window_->findChild<T*>(QString::fromLatin1(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }

    // Starts the window on good settings, shown and active.
    void startShown() { startShown(services(), goodServer()); }
    void startShownOn(const std::string& server) { startShown(services(), server); }

    void startShown(MainWindowServices s) { startShown(std::move(s), goodServer()); }

    void startShown(MainWindowServices s, const std::string& server) {
        storeServer(server);
        window_ = std::make_unique<frmTorvane>(std::move(s));
        QVERIFY(window_->load());
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

    // Waits for the filter timer's reload.
    void waitForReload(int before) {
        QTRY_COMPARE_WITH_TIMEOUT(spy_.userListQueries, before + 1, 2000);
    }

  private slots:
    void initTestCase() {
        QVERIFY(dataDir_.isValid());
        databasePath_ = dataDir_.filePath("window.sqlite");
        std::ifstream in(WINDOW_FIXTURE_SQL);
        std::stringstream script;
        script << in.rdbuf();
        buildSqliteDatabaseFromScript(script.str(), databasePath_.toStdString());

        awkwardPath_ = dataDir_.filePath("awkward.sqlite");
        std::ifstream awkward(AWKWARD_NAMES_SQL);
        std::stringstream awkwardScript;
        awkwardScript << awkward.rdbuf();
        buildSqliteDatabaseFromScript(awkwardScript.str(), awkwardPath_.toStdString());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser_, "openUrl");
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void init() {
        writer_ = testing::FakeReviewWriter{};
        writer_.msPerStep = 15;  // the script's timer gets its turn between steps
        browser_.opened.clear();
        spy_ = ConnectionSpy{};
        calls_ = testing::CallLog{};
        configPrompts_ = FakeConfigPrompts{};
        mainPrompts_ = FakeMainPrompts{};
    }

    void cleanup() { window_.reset(); }

    void startUpWithGoodSettingsShowsProgressThenTheFilledList() {
        storeServer(goodServer());
        window_ = std::make_unique<frmTorvane>(services());
        bool progressSeen = false;
        bool mainSeen = false;
        spy_.onExecute = [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != "frmAccessingDB" || !w->isVisible()) continue;
                progressSeen = true;
                QCOMPARE(w->windowTitle(), QString("Torvane"));
                QCOMPARE(w->size(), QSize(331, 66));  // 4965 x 990 twips
                QVERIFY(!(w->windowFlags() & Qt::WindowMinimizeButtonHint));
                QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
                auto* label1 = w->findChild<QLabel*>("Label1");
                QVERIFY(label1);
                QCOMPARE(label1->text(), QString("Accessing Database"));
                QVERIFY(label1->font().bold() && label1->font().underline());
                QCOMPARE(w->findChild<QLabel*>("Label2")->text(),
                         QString("This may take several minutes"));
            }
            if (window_->isVisible()) mainSeen = true;
        };
        QVERIFY(window_->load());
        spy_.onExecute = nullptr;
        QVERIFY(progressSeen);
        QVERIFY(!mainSeen);
        QCOMPARE(configPrompts_.dialogs, 0);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            QVERIFY(w->objectName() != "frmAccessingDB");
        }

        auto* list = child<QListWidget>("lstUsers");
        QCOMPARE(listEntries(list), kAllUsers);
        QCOMPARE(list->currentRow(), -1);
        QVERIFY(list->selectedItems().isEmpty());
        QCOMPARE(child<QGroupBox>("fraResults")->title(), QString("Results for: Everybody"));
        auto* grid = child<FlexGrid>("flxGroups");
        QCOMPARE(gridColumn(grid, 1), QStringList({"All Accounts", "All Contacts"}));
        QCOMPARE(child<QLabel>("lblCountAccount")->text(), QString("Account groups: 1"));
        QCOMPARE(child<QLabel>("lblCountContact")->text(), QString("Contact groups: 1"));
        QCOMPARE(child<QLabel>("lblCountOpportunity")->text(), QString("Opportunity groups: 0"));
        // No spreadsheet application here: the export is off for the run.
        QVERIFY(!child<QPushButton>("cmdExportToExcel")->isEnabled());
        QVERIFY(!child<QAction>("mnuExcel")->isEnabled());
    }

    void startUpWhereTheUserGivesUpShowsNoWindow() {
        // The stored settings are good, but the server does not answer today.
        storeServer(goodServer());
        spy_.opensToFail = 1000;
        configPrompts_.checkAgain = false;
        window_ = std::make_unique<frmTorvane>(services());
        bool progressSeen = false;
        spy_.onExecute = [&] { progressSeen = true; };
        QVERIFY(!window_->load());
        QCOMPARE(configPrompts_.dialogs, 1);
        QCOMPARE(configPrompts_.checks, 1);
        QVERIFY(!progressSeen);
        QVERIFY(!window_->isVisible());
        for (QWidget* w : QApplication::topLevelWidgets()) {
            QVERIFY(w->objectName() != "frmAccessingDB");
        }
    }

    void startUpFixedInTheDialog() {
        storeServer(goodServer());
        spy_.opensToFail = 1;  // the first attempt fails; OK in the dialog tries again
        window_ = std::make_unique<frmTorvane>(services());
        QVERIFY(window_->load());
        QCOMPARE(configPrompts_.dialogs, 1);
        QCOMPARE(listEntries(child<QListWidget>("lstUsers")), kAllUsers);
    }

    // The real settings dialog at start-up, over the still hidden main window;
    // closing it must not end the program once the event loop runs.
    void realSettingsDialogAtStartUpThenTheEventLoopRuns() {
        storeServer(goodServer());
        spy_.opensToFail = 1;
        MainWindowServices s = services();
        s.configPrompts = nullptr;
        window_ = std::make_unique<frmTorvane>(s);
        bool dialogSeen = false;
        QTimer::singleShot(200, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != "frmConfig" || !w->isVisible()) continue;
                dialogSeen = true;
                if (auto* ok = w->findChild<QPushButton*>("cmdOK")) ok->click();
            }
        });
        QVERIFY(window_->load());
        QVERIFY(dialogSeen);
        QCOMPARE(listEntries(child<QListWidget>("lstUsers")), kAllUsers);
        window_->show();
        QTimer::singleShot(300, [] { QCoreApplication::exit(7); });
        QCOMPARE(QApplication::exec(), 7);
        QVERIFY(window_->isVisible());
    }

    void controlsAsDesigned() {
        startShown();
        QCOMPARE(window_->windowTitle(), QString("Torvane"));
        QCOMPARE(window_->centralWidget()->size(), QSize(768, 792));  // 11520 x 11880 twips
        const QStringList menus = {"File", "Tools"};
        QStringList shown;
        for (QAction* a : window_->menuBar()->actions()) shown << a->text();
        QCOMPARE(shown, menus);
        for (const char* name :
             {"chkNetwork", "chkRemote", "chkConcurrent", "chkTemplate", "chkWebViewer",
              "chkWebOnly", "chkRetired", "chkAccount", "chkContact", "chkOpportunity"}) {
            QVERIFY2(child<QCheckBox>(name)->isChecked(), name);
        }
        QCOMPARE(child<QCheckBox>("chkConcurrent")->text(), QString("Conc&urrent"));
        QCOMPARE(child<QCheckBox>("chkRetired")->geometry(), QRect(232, 40, 97, 17));
        QCOMPARE(child<QLineEdit>("txtUsernameFilter")->geometry(), QRect(8, 80, 169, 19));
        QCOMPARE(child<QLabel>("lblUserNameFilter")->buddy(),
                 static_cast<QWidget*>(child<QLineEdit>("txtUsernameFilter")));
        QVERIFY(child<QGroupBox>("fraUserFilters")->font().bold());
        QVERIFY(!child<QCheckBox>("chkNetwork")->font().bold());
        QVERIFY(!child<QLabel>("lblCountAccount")->font().bold());
        QCOMPARE(child<QPushButton>("cmdExportToExcel")->text(), QString());
        QCOMPARE(child<QPushButton>("cmdExportToExcel")->accessibleName(),
                 QString("Export to Excel"));
        QVERIFY(!child<QListWidget>("lstUsers")->accessibleName().isEmpty());
        QVERIFY(!child<FlexGrid>("flxGroups")->accessibleName().isEmpty());
        QCOMPARE(child<QAction>("mnuExcel")->shortcut(), QKeySequence("Ctrl+E"));
        QCOMPARE(child<QAction>("mnuExit")->shortcut(), QKeySequence("Ctrl+X"));
        QCOMPARE(child<QAction>("mnuConfigure")->shortcut(), QKeySequence("Ctrl+C"));

        // Tab order follows the design's tab indexes over the focusable controls.
        const QStringList expected = {
            "chkNetwork", "chkRemote",  "chkConcurrent",     "chkTemplate", "chkWebViewer",
            "chkWebOnly", "chkRetired", "txtUsernameFilter", "flxGroups",   "lstUsers",
            "chkAccount", "chkContact", "chkOpportunity"};
        QWidget* w = child<QCheckBox>("chkNetwork");
        for (int i = 1; i < expected.size(); ++i) {
            w = w->nextInFocusChain();
            while (w->focusPolicy() == Qt::NoFocus || !w->isEnabled()) w = w->nextInFocusChain();
            QCOMPARE(w->objectName(), expected[i]);
        }
    }

    void layoutSpringsBackAndGrows() {
        startShown();
        auto* fraResults = child<QGroupBox>("fraResults");
        auto* fraMain = child<QGroupBox>("fraMain");
        auto* grid = child<FlexGrid>("flxGroups");
        auto* list = child<QListWidget>("lstUsers");
        const int frameW = window_->frameGeometry().width() - window_->width();
        const int frameH = window_->frameGeometry().height() - window_->height();

        window_->resize(5000 / 15 - frameW, window_->height());
        QTRY_COMPARE(window_->frameGeometry().width(), 503);  // 7545 twips
        QCOMPARE(fraResults->width(), 0);
        QCOMPARE(grid->width(), 288);  // 4320 twips

        window_->resize(window_->width(), 2000 / 15 - frameH);
        QTRY_COMPARE(window_->frameGeometry().height(), 198);  // 2970 twips
        QCOMPARE(fraMain->height(), 24);
        QCOMPARE(grid->height(), 0);
        QCOMPARE(list->height(), 0);

        window_->resize(800, 700);
        QTRY_COMPARE(window_->width(), 800);
        const QSize mainBefore = fraMain->size(), gridBefore = grid->size();
        const int resultsBefore = fraResults->width(), listBefore = list->height();
        const QRect userFilters = child<QGroupBox>("fraUserFilters")->geometry();
        window_->resize(900, 800);  // 1500 twips more each way
        QTRY_COMPARE(window_->width(), 900);
        QCOMPARE(fraMain->size(), mainBefore + QSize(100, 100));
        QCOMPARE(grid->size(), gridBefore + QSize(100, 100));
        QCOMPARE(fraResults->width(), resultsBefore + 100);
        QCOMPARE(list->height(), listBefore + 100);
        QCOMPARE(child<QGroupBox>("fraUserFilters")->geometry(), userFilters);
    }

    void menuShortcutsAndTheTextBoxsOwnCopyAndCut() {
        startShown();
        auto* filter = child<QLineEdit>("txtUsernameFilter");
        auto* list = child<QListWidget>("lstUsers");

        // In the text box Ctrl+C copies and Ctrl+X cuts; the menu stays quiet.
        filter->setFocus();
        filter->setText("Smi");
        filter->selectAll();
        QTest::keyClick(filter, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("Smi"));
        QCOMPARE(configPrompts_.dialogs, 0);
        QTest::keyClick(filter, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(filter->text(), QString());
        QVERIFY(window_->isVisible());

        // Ctrl+E does nothing: the export is disabled.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(mainPrompts_.reported.empty());

        // Elsewhere Ctrl+C is Configuration: the dialog, then a reload.
        const int before = spy_.userListQueries;
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(configPrompts_.dialogs, 1);
        QCOMPARE(spy_.userListQueries, before + 1);
        QCOMPARE(list->currentRow(), -1);

        // And Ctrl+X is Exit.
        QTest::keyClick(list, Qt::Key_X, Qt::ControlModifier);
        QVERIFY(!window_->isVisible());
        QVERIFY(mainPrompts_.reported.empty());
    }

    // Any error but "User Exit" leaves start-up exactly as it arrived, and no
    // window is shown.
    void startUpPassesOtherErrorsOnUnchanged() {
        storeServer(goodServer());
        spy_.onExecute = [] { throw networkFailure(); };
        window_ = std::make_unique<frmTorvane>(services());
        try {
            window_->load();
            QFAIL("no error");
        } catch (const RaisedError& e) {
            QVERIFY(sameError(e, networkFailure()));
        }
        QVERIFY(!window_->isVisible());
        QCOMPARE(window_->cursor().shape(), Qt::ArrowCursor);
    }

    // After the Configuration dialog, a reload that fails ends the program with
    // the error as it arrived; so does a failing group view behind a click.
    void handlersReportOtherErrorsUnchanged_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("Configuration") << "Configuration";
        QTest::newRow("user picked") << "user picked";
    }

    void handlersReportOtherErrorsUnchanged() {
        QFETCH(QString, action);
        startShown();
        spy_.onExecute = [] { throw networkFailure(); };
        if (action == "Configuration") {
            child<QAction>("mnuConfigure")->trigger();
            QCOMPARE(configPrompts_.dialogs, 1);
        } else {
            child<QListWidget>("lstUsers")->setCurrentRow(1);
        }
        QCOMPARE(mainPrompts_.reported.size(), size_t{1});
        QVERIFY(sameError(mainPrompts_.reported[0], networkFailure()));
        QVERIFY(!window_->isVisible());
        QCOMPARE(window_->cursor().shape(), Qt::ArrowCursor);
    }

    void configurationGivenUpEndsTheProgram() {
        startShown();
        // The dialog now enters settings that fail, and the user gives up.
        configPrompts_.serverToType =
            "sqlite:" + dataDir_.filePath("missing/none.sqlite").toStdString();
        configPrompts_.checkAgain = false;
        child<QAction>("mnuConfigure")->trigger();
        QCOMPARE(configPrompts_.checks, 1);
        QVERIFY(!window_->isVisible());
        QVERIFY(mainPrompts_.reported.empty());
    }

    // A filter change just before Configuration reloads once, after it: the
    // pending tick must not query the connection while it is closed between
    // attempts.
    void aPendingFilterReloadWaitsForTheConfiguration() {
        startShown();
        const std::string good = goodServer();
        configPrompts_.serverToType =
            "sqlite:" + dataDir_.filePath("missing/none.sqlite").toStdString();
        configPrompts_.checkAgain = true;
        configPrompts_.whileAsking = [this, good] {
            QTest::qWait(800);  // longer than the type boxes' delay
            configPrompts_.serverToType = good;
        };
        const int before = spy_.userListQueries;
        child<QCheckBox>("chkRetired")->click();
        child<QAction>("mnuConfigure")->trigger();
        QCOMPARE(configPrompts_.dialogs, 2);
        QVERIFY(mainPrompts_.reported.empty());
        QVERIFY(window_->isVisible());
        QCOMPARE(spy_.userListQueries, before + 1);
        QTest::qWait(800);
        QCOMPARE(spy_.userListQueries, before + 1);
        QVERIFY(!listEntries(child<QListWidget>("lstUsers")).isEmpty());
    }

    void filters_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("allBoxes");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no box ticked") << "" << false << QStringList{"Everybody"};
        QTest::newRow("an sm") << "an sm" << true
                               << QStringList{"Everybody", "Anderson Smith : (2)",
                                              "Smith Ann : (4)"};
        QTest::newRow("blanks only") << "   " << true << kAllUsers;
        QTest::newRow("O'B") << "O'B" << true << QStringList{"Everybody", "O'Brien Sean : (2)"};
        QTest::newRow("%son") << "%son" << true
                              << QStringList{"Everybody", "Anderson Smith : (2)",
                                             "Johnson Pat : (2)"};
        QTest::newRow("van") << "van" << true << QStringList{"Everybody", "Van Dyke Ann : (2)"};
        QTest::newRow("van dyke") << "van dyke" << true << QStringList{"Everybody"};
    }

    void filters() {
        QFETCH(QString, filter);
        QFETCH(bool, allBoxes);
        QFETCH(QStringList, expected);
        startShown();
        auto* list = child<QListWidget>("lstUsers");
        int before = spy_.userListQueries;
        if (!allBoxes) {
            for (const char* name : {"chkNetwork", "chkRemote", "chkConcurrent", "chkTemplate",
                                     "chkWebViewer", "chkWebOnly", "chkRetired"}) {
                child<QCheckBox>(name)->click();
            }
            waitForReload(before);
            before = spy_.userListQueries;
        }
        if (!filter.isEmpty()) {
            child<QLineEdit>("txtUsernameFilter")->setText(filter);
            waitForReload(before);
        }
        QCOMPARE(listEntries(list), expected);
        QCOMPARE(list->currentRow(), -1);
        QCOMPARE(child<QGroupBox>("fraResults")->title(), QString("Results for: Everybody"));
    }

    void oneReloadPerBurstOfKeystrokes() {
        startShown();
        auto* filter = child<QLineEdit>("txtUsernameFilter");
        filter->setFocus();
        const int before = spy_.userListQueries;
        QElapsedTimer clock;
        for (char c : std::string("smith")) {
            QTest::keyClick(filter, c);
            clock.start();
            QTest::qWait(100);
        }
        QCOMPARE(spy_.userListQueries, before);
        QTRY_COMPARE_WITH_TIMEOUT(spy_.userListQueries, before + 1, 2000);
        QVERIFY2(clock.elapsed() >= 290, "reloaded before 300 ms after the last keystroke");
        QTest::qWait(800);
        QCOMPARE(spy_.userListQueries, before + 1);
        QCOMPARE(listEntries(child<QListWidget>("lstUsers")),
                 QStringList({"Everybody", "Anderson Smith : (2)", "Smith Ann : (4)"}));
    }

    void theLastChangeOfABurstDecidesTheDelay() {
        startShown();
        const int before = spy_.userListQueries;
        child<QCheckBox>("chkRetired")->click();
        QTest::qWait(200);
        QElapsedTimer clock;
        child<QLineEdit>("txtUsernameFilter")->setText("b");
        clock.start();
        QTest::qWait(150);
        QCOMPARE(spy_.userListQueries, before);
        QTRY_COMPARE_WITH_TIMEOUT(spy_.userListQueries, before + 1, 2000);
        QVERIFY(clock.elapsed() >= 290);
        QTest::qWait(800);
        QCOMPARE(spy_.userListQueries, before + 1);
        // Retired users are filtered out, so Baker is gone.
        QCOMPARE(listEntries(child<QListWidget>("lstUsers")), QStringList({"Everybody"}));
    }

    void timeOutAnsweredYesDoublesAndRetries() {
        startShown();
        QVERIFY(spy_.last);
        const int32_t timeout = spy_.last->CommandTimeout();
        spy_.timeoutsToRaise = 1;
        mainPrompts_.retryAnswers = {true};
        const int before = spy_.userListQueries;
        child<QLineEdit>("txtUsernameFilter")->setText("sm");
        QTRY_COMPARE_WITH_TIMEOUT(spy_.userListQueries, before + 2, 2000);
        QCOMPARE(mainPrompts_.retryQuestions, 1);
        QCOMPARE(spy_.last->CommandTimeout(), timeout * 2);
        QCOMPARE(listEntries(child<QListWidget>("lstUsers")),
                 QStringList({"Everybody", "Anderson Smith : (2)", "Smith Ann : (4)"}));
        QCOMPARE(window_->cursor().shape(), Qt::ArrowCursor);
    }

    void timeOutAnsweredNoEmptiesTheList() {
        startShown();
        spy_.timeoutsToRaise = 1;
        mainPrompts_.retryAnswers = {false};
        const int groupsBefore = spy_.groupsQueries;
        child<QLineEdit>("txtUsernameFilter")->setText("sm");
        QTRY_COMPARE_WITH_TIMEOUT(mainPrompts_.retryQuestions, 1, 2000);
        QCOMPARE(child<QListWidget>("lstUsers")->count(), 0);
        QCOMPARE(spy_.groupsQueries, groupsBefore);  // the group view is not told
        QVERIFY(window_->isVisible());
        QCOMPARE(window_->cursor().shape(), Qt::ArrowCursor);
    }

    void aTimeOutThatCannotDoubleEndsWithTheOverflowReport() {
        startShown();
        spy_.last->setCommandTimeout(1073741824);
        spy_.timeoutsToRaise = 1;
        mainPrompts_.retryAnswers = {true};
        child<QLineEdit>("txtUsernameFilter")->setText("x");
        QTRY_COMPARE_WITH_TIMEOUT(mainPrompts_.reported.size(), size_t{1}, 2000);
        QCOMPARE(mainPrompts_.reported[0].number(), kErrOverflow);
        QVERIFY(!window_->isVisible());
    }

    // The embedded engine's own time-out. Every user sees every group of one
    // team, so each of the 30 000 names counts 150 000 groups, four and a half
    // billion in all whatever the engine's plan: far more than the one or two
    // seconds allowed.
    void realTimeOutAtStartUpRetriedThenGivenUp() {
        const QString heavy = dataDir_.filePath("heavy.sqlite");
        buildSqliteDatabaseFromScript(heavyScript(30000, 150000), heavy.toStdString());
        storeServer("sqlite:" + heavy.toStdString());

        spy_.initialTimeout = 1;
        mainPrompts_.retryAnswers = {true, false};
        window_ = std::make_unique<frmTorvane>(services());
        QVERIFY(window_->load());
        QCOMPARE(mainPrompts_.retryQuestions, 2);
        QCOMPARE(spy_.last->CommandTimeout(), 2);
        QCOMPARE(child<QListWidget>("lstUsers")->count(), 0);
        QCOMPARE(spy_.groupsQueries, 0);
        QVERIFY(mainPrompts_.reported.empty());
    }

    void pickingAUserShowsTheirGroups() {
        startShown();
        auto* list = child<QListWidget>("lstUsers");
        auto* grid = child<FlexGrid>("flxGroups");
        QList<Qt::CursorShape> pointerDuringQueries;
        spy_.onExecute = [&] { pointerDuringQueries << window_->cursor().shape(); };
        list->setCurrentRow(kAllUsers.indexOf("Smith Ann : (4)"));
        spy_.onExecute = nullptr;
        // groups, counts and usercode, each under the hourglass, and the pointer back after.
        QCOMPARE(pointerDuringQueries,
                 QList<Qt::CursorShape>({Qt::WaitCursor, Qt::WaitCursor, Qt::WaitCursor}));
        QCOMPARE(window_->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(child<QGroupBox>("fraResults")->title(), QString("Results for: ASMITH"));
        QCOMPARE(grid->TextMatrix(0, 0), QString("Family"));
        QCOMPARE(grid->TextMatrix(0, 3), QString("Plugin Created"));
        QCOMPARE(gridColumn(grid, 0),
                 QStringList({"Account", "Account", "Contact", "Opportunity"}));
        QCOMPARE(gridColumn(grid, 1),
                 QStringList({"All Accounts", "Smith Accounts", "All Contacts", "Big Deals"}));
        QCOMPARE(gridColumn(grid, 2), QStringList({"Admin", "asmith", "Admin", "asmith"}));
        QCOMPARE(gridColumn(grid, 4),
                 QStringList({"2004036140309", "2003152000000", "0", "2004366235959"}));
        const QLocale locale;
        QCOMPARE(grid->TextMatrix(2, 3), locale.toString(QDate(2003, 6, 1), QLocale::ShortFormat));
        QCOMPARE(
            grid->TextMatrix(1, 3),
            locale.toString(QDateTime(QDate(2004, 2, 5), QTime(14, 3, 9)), QLocale::ShortFormat));
        QCOMPARE(grid->TextMatrix(3, 3), QString());
        QCOMPARE(grid->ColWidth(4), 0);
        QCOMPARE(child<QLabel>("lblCountAccount")->text(), QString("Account groups: 2"));
        QCOMPARE(child<QLabel>("lblCountContact")->text(), QString("Contact groups: 1"));
        QCOMPARE(child<QLabel>("lblCountOpportunity")->text(), QString("Opportunity groups: 1"));

        // Clearing Contact drops its rows; the counts stay.
        child<QCheckBox>("chkContact")->click();
        QCOMPARE(gridColumn(grid, 1), QStringList({"All Accounts", "Smith Accounts", "Big Deals"}));
        QCOMPARE(child<QLabel>("lblCountContact")->text(), QString("Contact groups: 1"));
        // All three cleared: only the header row.
        child<QCheckBox>("chkAccount")->click();
        child<QCheckBox>("chkOpportunity")->click();
        QCOMPARE(grid->Rows(), 1);
        QCOMPARE(child<QLabel>("lblCountAccount")->text(), QString("Account groups: 2"));

        // "Everybody" again: no usercode query.
        child<QCheckBox>("chkAccount")->click();
        const int userCodeQueries = spy_.userCodeQueries;
        list->setCurrentRow(0);
        QCOMPARE(spy_.userCodeQueries, userCodeQueries);
        QCOMPARE(child<QGroupBox>("fraResults")->title(), QString("Results for: Everybody"));
        QCOMPARE(gridColumn(grid, 1), QStringList({"All Accounts"}));
    }

    // Tabbing into the list after a reload moves the focus only: no entry
    // becomes current, so no group view loads.
    void tabbingIntoTheUserListChoosesNoOne() {
        startShown();
        auto* list = child<QListWidget>("lstUsers");
        const int groupsBefore = spy_.groupsQueries;
        child<QLineEdit>("txtUsernameFilter")->setFocus(Qt::OtherFocusReason);
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->hasFocus());
        QCOMPARE(list->currentRow(), -1);
        QCOMPARE(spy_.groupsQueries, groupsBefore);
    }

    // With a spreadsheet application the export is offered; at the end the
    // application goes first, then the settings with their connection.
    void terminateReleasesTheSpreadsheetThenTheConnection() {
        storeServer(goodServer());
        window_ = std::make_unique<frmTorvane>(servicesWithSpreadsheet());
        QVERIFY(window_->load());
        QVERIFY(child<QPushButton>("cmdExportToExcel")->isEnabled());
        QVERIFY(child<QAction>("mnuExcel")->isEnabled());
        spy_.released.clear();
        window_.reset();
        QCOMPARE(spy_.released, (std::vector<std::string>{"xlApp", "conn"}));
        QCOMPARE(calls_.liveObjects, 0);
    }

    // A factory that raises, or gives nothing, is a failed creation: the
    // export is off for the run, and nothing is said.
    void failedSpreadsheetCreationDisablesTheExport_data() {
        QTest::addColumn<bool>("raises");
        QTest::newRow("raises") << true;
        QTest::newRow("gives nothing") << false;
    }

    void failedSpreadsheetCreationDisablesTheExport() {
        QFETCH(bool, raises);
        storeServer(goodServer());
        MainWindowServices s = services();
        s.makeSpreadsheetApp = [raises]() -> DispatchRef {
            if (raises) throw RaisedError(429, "Torvane", "ActiveX component can't create object");
            return {};
        };
        window_ = std::make_unique<frmTorvane>(s);
        QVERIFY(window_->load());
        QVERIFY(!child<QPushButton>("cmdExportToExcel")->isEnabled());
        QVERIFY(!child<QAction>("mnuExcel")->isEnabled());
        QVERIFY(mainPrompts_.reported.empty());
    }

    // The real creation by name: whatever in-process class the name
    // "Excel.Application" is registered for is created (here the Registry
    // class stands in), and the export is offered; without the name, not.
    void creationByNameFollowsTheRegistration() {
        CLSID clsid{};
        QCOMPARE(CLSIDFromProgID(OLESTR("QuennelRegistryEditor.Registry"), &clsid), S_OK);
        OLECHAR text[39];
        QCOMPARE(StringFromGUID2(clsid, text, 39), 39);
        const std::string clsidText(text, text + 38);
        HKEY key = nullptr;
        QCOMPARE(RegCreateKeyA(HKEY_CLASSES_ROOT, "Excel.Application\\CLSID", &key), ERROR_SUCCESS);
        QCOMPARE(
            RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(clsidText.c_str()),
                           static_cast<DWORD>(clsidText.size() + 1)),
            ERROR_SUCCESS);
        RegCloseKey(key);

        storeServer(goodServer());
        window_ = std::make_unique<frmTorvane>(services());
        QVERIFY(window_->load());
        QVERIFY(child<QPushButton>("cmdExportToExcel")->isEnabled());
        QVERIFY(child<QAction>("mnuExcel")->isEnabled());
        window_.reset();

        QCOMPARE(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Excel.Application\\CLSID"), ERROR_SUCCESS);
        QCOMPARE(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Excel.Application"), ERROR_SUCCESS);
        window_ = std::make_unique<frmTorvane>(services());
        QVERIFY(window_->load());
        QVERIFY(!child<QPushButton>("cmdExportToExcel")->isEnabled());
        QVERIFY(!child<QAction>("mnuExcel")->isEnabled());
    }

    // The menu item, its shortcut and the button run the same export of the
    // grid as shown, each call under the hourglass.
    void menuShortcutAndButtonExportTheSameWay() {
        startShown(servicesWithSpreadsheet());
        child<QListWidget>("lstUsers")->setCurrentRow(kAllUsers.indexOf("Smith Ann : (4)"));
        auto* grid = child<FlexGrid>("flxGroups");
        QList<Qt::CursorShape> pointer;
        calls_.onCall = [&] { pointer << window_->cursor().shape(); };
        const std::vector<std::function<void()>> ways = {
            [&] { child<QAction>("mnuExcel")->trigger(); },
            [&] {
                QTest::keyClick(child<QListWidget>("lstUsers"), Qt::Key_E, Qt::ControlModifier);
            },
            [&] { child<QPushButton>("cmdExportToExcel")->click(); },
        };
        std::vector<std::vector<std::string>> logs;
        for (const auto& way : ways) {
            calls_.calls.clear();
            pointer.clear();
            way();
            logs.push_back(calls_.calls);
            QVERIFY(!pointer.isEmpty());
            QVERIFY(std::all_of(pointer.begin(), pointer.end(),
                                [](Qt::CursorShape c) { return c == Qt::WaitCursor; }));
            QCOMPARE(window_->cursor().shape(), Qt::ArrowCursor);
        }
        QCOMPARE(logs[1], logs[0]);
        QCOMPARE(logs[2], logs[0]);

        const std::vector<std::string>& calls = logs[0];
        QCOMPARE(calls.size(), size_t(3 + grid->Rows() * 4 + 7));
        QCOMPARE(calls[3], std::string("Worksheet.Cells put(I2 1, I2 1, BSTR Family)"));
        QCOMPARE(calls[3 + 4 + 1],
                 std::string("Worksheet.Cells put(I2 2, I2 2, BSTR All Accounts)"));
        const std::string lastDate =
            "Worksheet.Cells put(I2 5, I2 4, BSTR " + grid->TextMatrix(4, 3).toStdString() + ")";
        QCOMPARE(calls[3 + 4 * 5 - 1], lastDate);
        QCOMPARE(calls.back(), std::string("xlApp.Visible put(BOOL true)"));
        QVERIFY(mainPrompts_.reported.empty());
        QVERIFY(window_->isVisible());
        QCOMPARE(calls_.liveObjects, 1);
    }

    // An error of the spreadsheet application ends the export where it
    // happened and the program with the standard report of that error.
    void anExportErrorIsReportedAndEndsTheProgram() {
        startShown(servicesWithSpreadsheet());
        calls_.failAtCall = 3 + 5;
        child<QAction>("mnuExcel")->trigger();
        QCOMPARE(calls_.calls.size(), size_t(3 + 6));
        QCOMPARE(mainPrompts_.reported.size(), size_t{1});
        const RaisedError& e = mainPrompts_.reported[0];
        QCOMPARE(e.number(), 1004);
        QCOMPARE(e.source(), std::string("Spreadsheet"));
        QCOMPARE(e.description(), std::string("The document was closed."));
        QVERIFY(!window_->isVisible());
        QCOMPARE(window_->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(calls_.liveObjects, 1);
    }

    // Whatever a handler throws stops at the handler: it is reported and the
    // program ends, rather than unwinding through the event loop.
    void anyFailureInAHandlerIsReportedAndEndsTheProgram() {
        startShown();
        spy_.onExecute = [] { throw 42; };
        child<QCheckBox>("chkAccount")->click();
        QCOMPARE(mainPrompts_.reported.size(), size_t{1});
        QCOMPARE(mainPrompts_.reported[0].number(), 51);
        QVERIFY(!window_->isVisible());
        QCOMPARE(window_->cursor().shape(), Qt::ArrowCursor);
    }

    void familyBoxWithNoUserChosenShowsEverybody() {
        startShown();
        child<QCheckBox>("chkAccount")->click();
        QCOMPARE(gridColumn(child<FlexGrid>("flxGroups"), 1), QStringList({"All Contacts"}));
        QCOMPARE(child<QGroupBox>("fraResults")->title(), QString("Results for: Everybody"));
    }

    void headerClicksSort() {
        startShown();
        auto* list = child<QListWidget>("lstUsers");
        auto* grid = child<FlexGrid>("flxGroups");
        list->setCurrentRow(kAllUsers.indexOf("Smith Ann : (4)"));
        clickHeader(grid, 3);
        QCOMPARE(gridColumn(grid, 1),
                 QStringList({"All Contacts", "Smith Accounts", "All Accounts", "Big Deals"}));
        clickHeader(grid, 3);
        QCOMPARE(gridColumn(grid, 1),
                 QStringList({"Big Deals", "All Accounts", "Smith Accounts", "All Contacts"}));
        clickHeader(grid, 1);
        QCOMPARE(gridColumn(grid, 1),
                 QStringList({"All Accounts", "All Contacts", "Big Deals", "Smith Accounts"}));
        // A data cell changes nothing.
        const QRect cell = grid->visualRect(grid->model()->index(1, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(gridColumn(grid, 1),
                 QStringList({"All Accounts", "All Contacts", "Big Deals", "Smith Accounts"}));
    }

    // Every user sees exactly their own groups: whatever the names hold, the
    // count in an entry is the number of rows its click shows, and the
    // caption is that user's usercode. Two entries read " Ann : (2)", one for
    // a NULL last name and one for an empty one; each shows its own user.
    void everyEntryShowsAsManyGroupsAsItCounts() {
        startShownOn("sqlite:" + awkwardPath_.toStdString());
        struct Expected {
            QString entry;
            QStringList userCodes;
            bool seen = false;
        };
        QList<Expected> expected = {
            {"  : (2)", {"NOBODY"}},
            {" Ann : (2)", {"ANN"}},
            {" Ann : (2)", {"EANN"}},
            {"Smith  : (2)", {"SMITH"}},
            {"Smith Ann : (4)", {"ASMITH"}},
            {"De Souza Maria : (2)", {"MDESOUZA"}},
            {"Van Dyke Ann : (4)", {"AVANDYKE"}},
            {"O'Brien Sean : (2)", {"SOBRIEN"}},
            {"N'Dour Y'ssou : (2)", {"YNDOUR"}},
            {"[Lab] Kit : (2)", {"KLAB"}},
            {"100% Sure : (2)", {"PSURE"}},
            {"Lab_Test Kit : (2)", {"KTEST"}},
            {"LabXTest Kit : (2)", {"KXTEST"}},
            {"Brown Tom : (3)", {"TBROWN1", "TBROWN2"}},
            {"Gray Gus : (3)", {"GGRAY"}},
        };
        auto* list = child<QListWidget>("lstUsers");
        auto* grid = child<FlexGrid>("flxGroups");
        auto* results = child<QGroupBox>("fraResults");
        QCOMPARE(list->count(), int(expected.size()) + 1);
        for (int row = 1; row < list->count(); ++row) {
            const QString entry = list->item(row)->text();
            clickEntry(list, row);
            QCOMPARE(list->currentRow(), row);
            QVERIFY2(grid->Rows() - grid->FixedRows() == entryCount(entry),
                     qPrintable(entry + ": " + gridColumn(grid, 1).join(", ")));
            const QString caption = results->title();
            QVERIFY2(caption.startsWith("Results for: "), qPrintable(entry + ": " + caption));
            bool found = false;
            for (auto& e : expected) {
                if (e.seen || e.entry != entry || !e.userCodes.contains(caption.mid(13))) continue;
                e.seen = found = true;
                break;
            }
            QVERIFY2(found, qPrintable(entry + ": " + caption));
        }
    }

    // O'Brien's only own group is of the family "contact": the database
    // counts it, no label takes it.
    void aCountsRowDifferingOnlyInCaseChangesNoLabel() {
        startShownOn("sqlite:" + awkwardPath_.toStdString());
        auto* list = child<QListWidget>("lstUsers");
        const int row = listEntries(list).indexOf("O'Brien Sean : (2)");
        QVERIFY(row > 0);
        clickEntry(list, row);
        QCOMPARE(gridColumn(child<FlexGrid>("flxGroups"), 1),
                 QStringList({"All Accounts", "Dublin contacts"}));
        QCOMPARE(child<QLabel>("lblCountAccount")->text(), QString("Account groups: 1"));
        QCOMPARE(child<QLabel>("lblCountContact")->text(), QString("Contact groups: 0"));
        QCOMPARE(child<QLabel>("lblCountOpportunity")->text(), QString("Opportunity groups: 0"));
    }

    void noUserCodeFoundLeavesTheCaptionBare() {
        startShown();
        spy_.userCodesGone = true;
        clickEntry(child<QListWidget>("lstUsers"), kAllUsers.indexOf("Smith Ann : (4)"));
        QCOMPARE(spy_.userCodeQueries, 1);
        QCOMPARE(child<QGroupBox>("fraResults")->title(), QString("Results for: "));
        QCOMPARE(gridColumn(child<FlexGrid>("flxGroups"), 1),
                 QStringList({"All Accounts", "Smith Accounts", "All Contacts", "Big Deals"}));
    }

    // Single selection lets Ctrl+click and Ctrl+Space deselect the selected
    // entry; the chosen user must stay chosen, so the family boxes reload
    // the user the list shows.
    void ctrlClickKeepsTheChosenUserSelected() {
        startShown();
        auto* list = child<QListWidget>("lstUsers");
        const int row = kAllUsers.indexOf("Smith Ann : (4)");
        clickEntry(list, row);
        clickEntry(list, row, Qt::ControlModifier);
        QCOMPARE(list->currentRow(), row);
        QVERIFY(list->item(row)->isSelected());
        QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(list->currentRow(), row);
        QVERIFY(list->item(row)->isSelected());
        // Ctrl+click on another entry still chooses it.
        const int other = kAllUsers.indexOf("Jones Ann : (3)");
        clickEntry(list, other, Qt::ControlModifier);
        QCOMPARE(list->currentRow(), other);
        QCOMPARE(list->selectedItems().size(), 1);
        QVERIFY(list->item(other)->isSelected());
        QCOMPARE(child<QGroupBox>("fraResults")->title(), QString("Results for: AJONES"));
    }

    // The stored direction outlives a reload: descending, another user, the
    // same header gives ascending; ascending, another user, descending.
    void theSortDirectionOutlivesAnotherUser() {
        startShown();
        auto* list = child<QListWidget>("lstUsers");
        auto* grid = child<FlexGrid>("flxGroups");
        clickEntry(list, kAllUsers.indexOf("Jones Ann : (3)"));
        clickHeader(grid, 1);
        clickHeader(grid, 1);
        QCOMPARE(gridColumn(grid, 1),
                 QStringList({"Team Contacts", "All Contacts", "All Accounts"}));
        clickEntry(list, kAllUsers.indexOf("Smith Ann : (4)"));
        QCOMPARE(gridColumn(grid, 1),
                 QStringList({"All Accounts", "Smith Accounts", "All Contacts", "Big Deals"}));
        clickHeader(grid, 1);
        QCOMPARE(gridColumn(grid, 1),
                 QStringList({"All Accounts", "All Contacts", "Big Deals", "Smith Accounts"}));
        clickEntry(list, kAllUsers.indexOf("Jones Ann : (3)"));
        clickHeader(grid, 1);
        QCOMPARE(gridColumn(grid, 1),
                 QStringList({"Team Contacts", "All Contacts", "All Accounts"}));
    }

    // A header click on a grid with no data rows still turns the stored
    // direction: the next click on that header, over rows, sorts descending.
    void aHeaderClickWithoutRowsChangesTheStoredState() {
        startShown();
        auto* grid = child<FlexGrid>("flxGroups");
        for (const char* box : {"chkAccount", "chkContact", "chkOpportunity"})
            child<QCheckBox>(box)->click();
        QCOMPARE(grid->Rows(), 1);
        clickHeader(grid, 1);  // ascending, on nothing
        QCOMPARE(grid->Rows(), 1);
        for (const char* box : {"chkAccount", "chkContact", "chkOpportunity"})
            child<QCheckBox>(box)->click();
        QCOMPARE(gridColumn(grid, 1), QStringList({"All Accounts", "All Contacts"}));
        clickHeader(grid, 1);
        QCOMPARE(gridColumn(grid, 1), QStringList({"All Contacts", "All Accounts"}));
    }

    void theProgramIconHoldsSmallAndLargeImages() {
        installProgramIcon();
        const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
        QVERIFY(sizes.contains(QSize(16, 16)));
        QVERIFY(sizes.contains(QSize(32, 32)));
        QVERIFY(!QIcon(":/torvane/export.png").pixmap(QSize(91, 14)).isNull());
    }

    // The real time-out question: its title, text, buttons, and the answers
    // Yes, No and Esc give.
    void theTimeOutQuestionAsShown_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("retry");
        QTest::newRow("Yes") << "Yes" << true;
        QTest::newRow("No") << "No" << false;
        QTest::newRow("Esc") << "Esc" << false;
    }

    void theTimeOutQuestionAsShown() {
        QFETCH(QString, answer);
        QFETCH(bool, retry);
        // A test before this one may have ended the program, which leaves the
        // application told to quit and a new modal loop would return at once;
        // one run of the main loop clears that.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QApplication::exec();
        QWidget parent;
        QtMessageBoxes boxes(&parent);
        StandardMainPrompts prompts(boxes);
        testing::ModalScript script;
        bool asDesigned = false;
        script.then([&](QWidget* w) {
            auto* mb = qobject_cast<QMessageBox*>(w);
            if (!mb) {
                w->close();
                return;
            }
            asDesigned = mb->windowTitle() == "Error" && mb->icon() == QMessageBox::NoIcon &&
                         mb->text() == "Data request timed out.\nRetry with longer timeout?" &&
                         mb->standardButtons() == (QMessageBox::Yes | QMessageBox::No);
            if (answer == "Esc") {
                QTest::keyClick(mb, Qt::Key_Escape);
            } else {
                mb->button(answer == "Yes" ? QMessageBox::Yes : QMessageBox::No)->click();
            }
        });
        QCOMPARE(prompts.askRetryWithLongerTimeout(), retry);
        QVERIFY(script.done());
        QVERIFY(asDesigned);
    }

    // A data row's tooltip names the routes of the entry whose groups the
    // grid shows; with "Everybody" chosen, a group of every user says so.
    void gridRowTooltipsNameTheRoutes() {
        startShown();
        auto* list = child<QListWidget>("lstUsers");
        auto* grid = child<FlexGrid>("flxGroups");
        list->setCurrentRow(kAllUsers.indexOf("Smith Ann : (4)"));
        QCOMPARE(tooltipOfRow(grid, gridRowOf(grid, "Smith Accounts")),
                 QString("Visible through: own"));
        QCOMPARE(tooltipOfRow(grid, gridRowOf(grid, "All Accounts")),
                 QString("Visible through: everyone"));
        list->setCurrentRow(kAllUsers.indexOf("Jones Ann : (3)"));
        QCOMPARE(tooltipOfRow(grid, gridRowOf(grid, "Team Contacts")),
                 QString("Visible through: team F6UJ9A000001"));
        list->setCurrentRow(0);
        QCOMPARE(tooltipOfRow(grid, gridRowOf(grid, "All Contacts")),
                 QString("Visible to every user"));
        QVERIFY(mainPrompts_.reported.empty());
    }

    // The context menu of a data row opens the window of every user who sees
    // the group: sortable by header clicks, filtered by name once typing
    // pauses, and exported as the grid is.
    void whoCanSeeFromTheContextMenu() {
        startShown(servicesWithSpreadsheet());
        auto* list = child<QListWidget>("lstUsers");
        auto* grid = child<FlexGrid>("flxGroups");
        list->setCurrentRow(0);
        const int row = gridRowOf(grid, "All Accounts");
        QVERIFY(row > 0);

        // Beside every row: no menu.
        emit grid->customContextMenuRequested(QPoint(5, grid->viewport()->height() - 2));
        QVERIFY(!window_->findChild<QMenu*>("mnuGroupRow"));

        emit grid->customContextMenuRequested(cellCentre(grid, row, 1));
        auto* menu = window_->findChild<QMenu*>("mnuGroupRow");
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QAction* who = menu->actions().front();
        QCOMPARE(who->text(), QString::fromUtf8("Who can see this group…"));
        who->trigger();
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const auto windows = window_->findChildren<frmWhoCanSee*>();
        QCOMPARE(windows.size(), 1);
        frmWhoCanSee* w = windows.front();
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QString("Who can see Account/All Accounts"));
        // Tab goes from the filter to the grid, then to the button, as in the
        // Windows window.
        QWidget* stop = w->txtNameFilter();
        for (QWidget* next :
             {static_cast<QWidget*>(w->flxUsers()), static_cast<QWidget*>(w->cmdExport())}) {
            do stop = stop->nextInFocusChain();
            while (stop->focusPolicy() == Qt::NoFocus);
            QCOMPARE(stop, next);
        }
        FlexGrid* users = w->flxUsers();
        QCOMPARE(users->TextMatrix(0, 0), QString("Last Name"));
        QCOMPARE(users->TextMatrix(0, 4), QString("Route"));
        QCOMPARE(users->ColWidth(WhoCanSee::kCols - 1), 0);
        // Every user of the database, with a row per route: the administrator
        // owns the group and sees it as everyone does.
        const QStringList lastNames = {"Administrator", "Administrator", "Anderson",
                                       "Baker",         "Johnson",       "Jones",
                                       "O'Brien",       "Smith",         "Van Dyke"};
        QCOMPARE(sortedCopy(gridColumn(users, 0)), lastNames);
        const QStringList routes = gridColumn(users, 4);
        QCOMPARE(routes.count("own"), 1);
        QCOMPARE(routes.count("everyone"), lastNames.size() - 1);

        clickHeader(users, 0);
        QCOMPARE(gridColumn(users, 0), lastNames);
        clickHeader(users, 0);
        QStringList descending = lastNames;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(gridColumn(users, 0), descending);

        // The filter waits for a pause in typing, then keeps the order.
        QTest::keyClicks(w->txtNameFilter(), "ann");
        QCOMPARE(gridColumn(users, 0), descending);
        QTRY_COMPARE_WITH_TIMEOUT(gridColumn(users, 0), QStringList({"Van Dyke", "Smith", "Jones"}),
                                  2000);
        QCOMPARE(gridColumn(users, 2), QStringList({"AVANDYKE", "ASMITH", "AJONES"}));
        QCOMPARE(w->lblCount()->text(), QString("3 of 9 rows"));

        QVERIFY(w->cmdExport()->isEnabled());
        calls_.calls.clear();
        w->cmdExport()->click();
        const std::vector<std::string>& calls = calls_.calls;
        QCOMPARE(calls.size(), size_t(3 + 4 * 5 + 7));
        QCOMPARE(calls[3], std::string("Worksheet.Cells put(I2 1, I2 1, BSTR Last Name)"));
        QCOMPARE(calls[3 + 5], std::string("Worksheet.Cells put(I2 2, I2 1, BSTR Van Dyke)"));
        QCOMPARE(calls.back(), std::string("xlApp.Visible put(BOOL true)"));
        QVERIFY(mainPrompts_.reported.empty());

        // The window goes with the main window.
        QPointer<frmWhoCanSee> guard(w);
        window_.reset();
        QVERIFY(guard.isNull());
    }

    // The menu key opens the menu of the current row. The window system's
    // keyboard menu reaches the focused widget with the point its input
    // method names (the current cell), as Qt's windows pass it on.
    void theMenuKeyOpensTheCurrentRowsMenu() {
        startShown();
        auto* grid = child<FlexGrid>("flxGroups");
        child<QListWidget>("lstUsers")->setCurrentRow(0);
        for (const char* group : {"All Contacts", "All Accounts"}) {
            const int row = gridRowOf(grid, group);
            QVERIFY(row > 0);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, row, 1));
            const QPoint at = grid->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            QContextMenuEvent key(QContextMenuEvent::Keyboard, at, grid->mapToGlobal(at));
            QApplication::sendEvent(grid, &key);
            auto* menu = window_->findChild<QMenu*>("mnuGroupRow");
            QVERIFY(menu);
            menu->actions().front()->trigger();
            menu->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const auto windows = window_->findChildren<frmWhoCanSee*>();
        QCOMPARE(windows.size(), 2);
        QStringList titles;
        for (auto* w : windows) titles << w->windowTitle();
        titles.sort();
        QCOMPARE(titles, QStringList({"Who can see Account/All Accounts",
                                      "Who can see Contact/All Contacts"}));
    }

    void whoCanSeeOffersNoExportWithoutASpreadsheet() {
        MainWindowServices s = services();
        s.makeSpreadsheetApp = [] { return DispatchRef{}; };
        startShown(s);
        auto* grid = child<FlexGrid>("flxGroups");
        child<QListWidget>("lstUsers")->setCurrentRow(kAllUsers.indexOf("Smith Ann : (4)"));
        window_->logic().mnuWhoCanSee_Click(gridRowOf(grid, "Smith Accounts"));
        const auto windows = window_->findChildren<frmWhoCanSee*>();
        QCOMPARE(windows.size(), 1);
        QCOMPARE(gridColumn(windows.front()->flxUsers(), 2), QStringList({"ASMITH"}));
        QVERIFY(!windows.front()->cmdExport()->isEnabled());
    }

    // Tools, "Access review…" by its shortcut: the save dialog proposes the
    // dated name and adds ".html"; the progress window stands modal over the
    // window, its bar climbing; the report is handed to the browser.
    void accessReviewByItsShortcutSavesThenOpensTheReport() {
        clearPendingQuit();
        startShown();
        QTemporaryDir folder;
        QAction* item = child<QAction>("mnuAccessReview");
        QCOMPARE(item->text(), QString::fromUtf8("Access review…"));
        QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
        QVERIFY(item->isEnabled());
        QVERIFY(child<QMenu>("mnuTools")->actions().contains(item));

        QStringList seen;
        QStringList progressSeen;
        QList<int> values;
        testing::ModalScript script;
        script.then(inSaveDialog(folder.filePath("review"), seen));
        script.then([&](QWidget* w) {
            auto* p = qobject_cast<frmReviewProgress*>(w);
            if (!p) return;
            progressSeen << p->windowTitle() << p->lblStatus()->text()
                         << p->prgReview()->accessibleName() << p->cmdCancel()->text();
            if (QApplication::activeModalWidget() == p) progressSeen << "modal";
            if (p->cmdCancel()->hasFocus() || p->focusWidget() == p->cmdCancel())
                progressSeen << "Cancel focused";
        });
        writer_.beforeStep = [&](long) {
            if (frmReviewProgress* p = shownReviewProgress()) values << p->prgReview()->value();
        };
        QTest::keyClick(window_.get(), Qt::Key_R, Qt::ControlModifier);

        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), 0);
        QCOMPARE(seen, QStringList({"Save the access review", "HTML files (*.html)", "html", "save",
                                    "Torvane access review 2027-01-02.html"}));
        QCOMPARE(progressSeen,
                 QStringList({"Access review", QString::fromUtf8("Building the access review…"),
                              "Access review progress", "Cancel", "modal", "Cancel focused"}));
        QVERIFY(!values.isEmpty());
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QVERIFY(values.back() >= 90);
        QVERIFY(!shownReviewProgress());
        const QString report = folder.filePath("review.html");
        QCOMPARE(browser_.opened, QList<QUrl>({QUrl::fromLocalFile(report)}));
        const auto files = folderContents(folder.path());
        QCOMPARE(files.size(), size_t(1));
        QVERIFY(files.count("review.html"));
        QVERIFY(files.at("review.html").contains("<p>step 20</p>"));
        QVERIFY(mainPrompts_.reviewFailures.empty());
        QVERIFY(mainPrompts_.reported.empty());
    }

    // The save dialog's Cancel: nothing is built.
    void accessReviewSaveCancelledBuildsNothing() {
        clearPendingQuit();
        startShown();
        QStringList seen;
        testing::ModalScript script;
        script.then(inSaveDialog(QString(), seen));
        child<QAction>("mnuAccessReview")->trigger();
        QVERIFY(script.done());
        QCOMPARE(writer_.writes, 0);
        QVERIFY(browser_.opened.isEmpty());
    }

    // Cancel in the middle, by the button and by Esc, over a report the user
    // chose to replace: it stays as it was, nothing is left beside it, the
    // browser is not asked, and nothing is said.
    void accessReviewCancelledLeavesTheOldReport_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("close box") << "close";
    }

    void accessReviewCancelledLeavesTheOldReport() {
        QFETCH(QString, how);
        clearPendingQuit();
        startShown();
        QTemporaryDir folder;
        const QString report = folder.filePath("review.html");
        {
            QFile old(report);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("last month's review");
        }
        const auto before = folderContents(folder.path());
        QStringList seen;
        bool asked = false;
        testing::ModalScript script;
        script.then(inSaveDialog(report, seen));
        // The dialog asks before it gives back a file that exists.
        script.then([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                w->close();
                return;
            }
            asked = true;
            box->button(QMessageBox::Yes)->click();
        });
        bool progressSeen = false;
        script.then([&](QWidget* w) { progressSeen = qobject_cast<frmReviewProgress*>(w); });
        // At step 5 the user stops it; the key or click waits in the queue for
        // the window's event pass, as a user's does.
        writer_.beforeStep = [&](long step) {
            if (step != 5) return;
            frmReviewProgress* p = shownReviewProgress();
            QVERIFY(p);
            QTimer::singleShot(0, p, [p, how] {
                if (how == "button") {
                    QTest::mouseClick(p->cmdCancel(), Qt::LeftButton);
                } else if (how == "Esc") {
                    // Where the key arrives: the window's focus, its one button.
                    QCOMPARE(p->focusWidget(), static_cast<QWidget*>(p->cmdCancel()));
                    QTest::keyClick(p->focusWidget(), Qt::Key_Escape);
                } else {
                    p->close();
                }
            });
        };
        child<QAction>("mnuAccessReview")->trigger();

        QVERIFY(script.done());
        QVERIFY(asked);
        QVERIFY(progressSeen);
        QCOMPARE(script.unexpected(), 0);
        QVERIFY(writer_.stoppedAt >= 5);
        QVERIFY(writer_.stoppedAt < writer_.steps);
        QCOMPARE(folderContents(folder.path()), before);
        QVERIFY(browser_.opened.isEmpty());
        QVERIFY(!shownReviewProgress());
        QVERIFY(mainPrompts_.reviewFailures.empty());
        QVERIFY(mainPrompts_.reported.empty());
        QVERIFY(window_->isVisible());
    }

    // A failure halfway: the real message box says so, with the reason
    // beneath, over a window that goes on; nothing is left.
    void accessReviewFailureIsSaidInAMessageBox() {
        clearPendingQuit();
        MainWindowServices s = services();
        s.mainPrompts = nullptr;  // the window's own message boxes
        startShown(s);
        writer_.failAt = 6;
        QTemporaryDir folder;
        QStringList seen;
        QString boxSeen;
        testing::ModalScript script;
        script.then(inSaveDialog(folder.filePath("review.html"), seen));
        script.then([](QWidget*) {});  // the progress window, left alone
        script.then([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                w->close();
                return;
            }
            boxSeen = box->objectName() + "|" + box->windowTitle() + "|" + box->text() + "|" +
                      box->informativeText();
            box->button(QMessageBox::Ok)->click();
        });
        child<QAction>("mnuAccessReview")->trigger();
        QVERIFY(script.done());
        QCOMPARE(boxSeen, "reviewFailed|Access review|The access review could not be written to\n" +
                              folder.filePath("review.html") + "|The disk is full.");
        QVERIFY(folderContents(folder.path()).empty());
        QVERIFY(browser_.opened.isEmpty());
        QVERIFY(window_->isVisible());
        // The window is its own again.
        const int before = spy_.groupsQueries;
        child<QListWidget>("lstUsers")->setCurrentRow(kAllUsers.indexOf("Smith Ann : (4)"));
        QCOMPARE(spy_.groupsQueries, before + 1);
    }

    void runTimeErrorText() {
        const RaisedError e(200, "Config.Connect", "Login failed.");
        QCOMPARE(torvane::runTimeErrorText(e),
                 std::string("Run-time error '200':\n\nLogin failed."));
    }
};

int main(int argc, char** argv) {
    // The settings store lives in a directory of our own, with the Registry
    // library registered there before the first registry call.
    QTemporaryDir configHome;
    gConfigHome = &configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    if (QProcess::execute(QStringLiteral(REGSVR_PATH), {"/s", QStringLiteral(REGISTRY_LIBRARY)}) !=
        0) {
        qCritical("could not register the Registry library");
        return 2;
    }
    QApplication app(argc, argv);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
