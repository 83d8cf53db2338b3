// Tools, "As of…" in the Qt window, with the real widgets: the menu item's
// status text, the dialog frmAsOf with its date-time edit and calendar, the
// banner with Back to now, and the history file of the settings dialog. The
// live database is the window's fixture; the history is held in memory, its
// recordings small databases of the embedded engine.
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "mainwindow/qt/frmAsOf.h"
#include "mainwindow/qt/frmTorvane.h"
#include "settings/qt/frmConfig.h"
#include "tests/mainwindow/fake_history.h"
#include "tests/settings/qt/modal_script.h"
#include "tests/settings/registry_home.h"

using namespace torvane;

namespace {

// 2026-06-30 02:00 and 2026-07-01 02:00:37 UTC.
constexpr int64_t kJune30 = 1782784800;
// One day and 37 seconds after kJune30. The odd seconds show where the dialog cuts to the minute
// and where it keeps the exact time.
constexpr int64_t kJuly1 = 1782871237;

// init() files the recordings under this path and start() stores the same path in the settings;
// the two must agree for the window to find them.
const char* const kHistoryPath = "/srv/torvane/crm.torvane-history";

// Reads the whole SQL file at once. A file that cannot be opened gives an empty text here, not an
// error; replaced() would then stop on it.
std::string fixtureScript() {
    std::ifstream in(WINDOW_FIXTURE_SQL);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Changes the first occurrence only. A missing text aborts the run, because otherwise the June
// recording would silently equal the live data and prove nothing.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) qFatal("fixture text not found: %s", from.c_str());
    return text.replace(at, from.size(), to);
}

QStringList listEntries(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Stands in for the message boxes: each report is written down in `said` instead of waiting for a
// click, so a test can require that nothing was said. A time-out is answered with No.
class Prompts : public MainPrompts {
  public:
    std::vector<std::string> said;
    bool askRetryWithLongerTimeout() override { return false; }
    void reportRunTimeError(const RaisedError& e) override { said.push_back(e.description()); }
    void reportReviewFailed(const std::string&, const std::string& r) override {
        said.push_back(r);
    }
    void reportReviewNotOpened(const std::string& p) override { said.push_back(p); }
    void reportHistoryUnreadable(const std::string&, const std::string& r) override {
        said.push_back(r);
    }
    // The prefix keeps an empty history apart from the bare reasons and paths that the other
    // reports store.
    void reportHistoryEmpty(const std::string& p) override { said.push_back("empty " + p); }
};

}  // namespace

// Qt Test runs the private slots as tests, with initTestCase() once before them all and init() and
// cleanup() around each. A test calls start() itself, since the settings must be in place before
// the window loads.
class WindowAsOfTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dataDir_;
    std::string live_;
    std::unique_ptr<testing::FakeHistories> histories_;
    Prompts prompts_;
    // Declared last, so destroyed first: the window's services point to prompts_ and use the
    // factory of histories_, and both must outlive it.
    std::unique_ptr<frmTorvane> window_;

    // Finds a control by its object name and type at any depth below the window. A miss aborts the
    // run, so callers use the result without a null check.
    template <class T>
    T* child(const char* name) {
        T* w = window_->findChild<T*>(QString::fromLatin1(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    QAction* action(const char* name) { return child<QAction>(name); }

    // Clears the settings, stores the live server and, if asked, the history path, and only then
    // builds and loads the window. Without a history the value is absent, not empty.
    void start(bool withHistory) {
        testing::deleteSettings();
        testing::storeText(kSettingsKeyPath, "server", "sqlite:" + live_);
        if (withHistory) testing::storeText(kSettingsKeyPath, kHistoryFileValue, kHistoryPath);
        MainWindowServices s;
        s.mainPrompts = &prompts_;
        // An empty reference counts as no spreadsheet application, so these tests neither need nor
        // start one.
        s.makeSpreadsheetApp = [] { return DispatchRef{}; };
        s.openHistory = histories_->factory();
        window_ = std::make_unique<frmTorvane>(std::move(s));
        QVERIFY(window_->load());
        window_->show();
        window_->activateWindow();
        // Keyboard shortcuts and focus work only in an active window; the Ctrl+H test relies on
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

    // The user picks `moment` in frmAsOf and presses OK.
    testing::ModalScript::Step pick(int64_t moment) {
        // The moment is captured by value because the step runs later, inside the dialog's modal
        // loop, when pick() has long returned.
        return [moment](QWidget* modal) {
            auto* dialog = qobject_cast<frmAsOf*>(modal);
            // A window of another kind is closed so that its modal loop ends and the test cannot
            // hang. The comma with void() lets one statement close it and return nothing.
            if (!dialog) return modal->close(), void();
            dialog->dtpMoment()->setDateTime(QDateTime::fromSecsSinceEpoch(moment));
            QTest::mouseClick(dialog->cmdOK(), Qt::LeftButton);
        };
    }

  private slots:
    void initTestCase() {
        // The recordings' times are said in local time; here that is UTC.
        qputenv("TZ", "UTC");
        // Makes the C library take up the changed TZ now; conversions such as localtime_r need not
        // look at the variable again by themselves.
        tzset();
        testing::useFreshRegistryHome();
        QVERIFY(dataDir_.isValid());
        live_ = dataDir_.filePath(QStringLiteral("live.sqlite")).toStdString();
        buildSqliteDatabaseFromScript(fixtureScript(), live_);
    }

    void init() {
        // Made anew for each test, so recordings and the count of living sources start from
        // nothing.
        histories_ = std::make_unique<testing::FakeHistories>();
        // On 30 June Big Deals was called Key Deals.
        histories_->addRecording(kHistoryPath, kJune30,
                                 replaced(fixtureScript(), "'Big Deals'", "'Key Deals'"));
        // The later recording equals the live data, so only the June one can be told apart by a
        // group's name.
        histories_->addRecording(kHistoryPath, kJuly1, fixtureScript());
        prompts_.said.clear();
    }

    // Runs after failed tests too, and ends the window before the next init() replaces the
    // histories it draws on.
    void cleanup() { window_.reset(); }

    // Without a history the item is off; its status text says why, on the
    // status line while it is highlighted and as the menu's tooltip.
    void theItemIsOffWithItsReason() {
        start(false);
        QAction* asOf = action("mnuAsOf");
        QVERIFY(!asOf->isEnabled());
        QCOMPARE(asOf->text(), QString::fromUtf8("As of…"));
        QCOMPARE(asOf->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
        QCOMPARE(asOf->statusTip(), QString::fromUtf8(kAsOfNoHistoryStatus));
        QCOMPARE(asOf->toolTip(), QString::fromUtf8(kAsOfNoHistoryStatus));
        QVERIFY(child<QMenu>("mnuTools")->toolTipsVisible());
        QVERIFY(!action("mnuBackToNow")->isEnabled());
        QCOMPARE(action("mnuBackToNow")->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));

        QLabel* line = window_->statusLine();
        QVERIFY(!line->isVisible());
        // Sends the window the same status tip event that highlighting the item would, without
        // moving a pointer.
        asOf->showStatusText(window_.get());
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), QString::fromUtf8(kAsOfNoHistoryStatus));
        QCOMPARE(line->geometry().bottom(), window_->rect().bottom());
        // An empty tip is what Qt sends when the highlight leaves an item; it must hide the line
        // again, not leave it blank.
        QStatusTipEvent none{QString()};
        QApplication::sendEvent(window_.get(), &none);
        QVERIFY(!line->isVisible());

        // The open menu: the pointer resting on the greyed item shows why,
        // and the status line goes with the menu.
        QMenu* tools = child<QMenu>("mnuTools");
        // popup() returns at once, where exec() would block the test until the menu closed.
        tools->popup(window_->mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(tools));
        const QPoint onItem = tools->actionGeometry(asOf).center();
        // The resting pointer is imitated by a help event, which carries the spot both in the
        // menu's own coordinates and on the screen.
        QHelpEvent rest(QEvent::ToolTip, onItem, tools->mapToGlobal(onItem));
        QApplication::sendEvent(tools, &rest);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QString::fromUtf8(kAsOfNoHistoryStatus));
        // Brings the line up once more, so that hiding the menu has something to take away.
        asOf->showStatusText(window_.get());
        QVERIFY(line->isVisible());
        tools->hide();
        QVERIFY(!line->isVisible());
        QToolTip::hideText();

        // The first window must be gone before start() rewrites the settings for the second.
        window_.reset();
        start(true);
        QVERIFY(action("mnuAsOf")->isEnabled());
        QCOMPARE(action("mnuAsOf")->statusTip(), QString::fromUtf8(kAsOfStatus));
    }

    // The dialog: the picker with its calendar, limited to the recorded range
    // and starting at the last recording, named by its label; Esc cancels.
    void thePickerIsLimitedToTheRecordedRange() {
        start(true);
        const QStringList live = listEntries(child<QListWidget>("lstUsers"));
        testing::ModalScript script;
        QStringList seen;
        // The step only collects strings; they are compared in one go after the dialog has closed.
        script.then([&](QWidget* modal) {
            auto* dialog = qobject_cast<frmAsOf*>(modal);
            if (!dialog) return modal->close(), void();
            QDateTimeEdit* dtp = dialog->dtpMoment();
            // The maximum keeps the last recording's seconds, 02:00:37, while the starting value
            // is cut to the minute, 02:00:00. Focus counts whether it is on the edit itself or on
            // a child of it.
            seen << dialog->windowTitle() << dtp->objectName()
                 << (dtp->calendarPopup() ? "calendar" : "no calendar") << dtp->displayFormat()
                 << dtp->minimumDateTime().toUTC().toString(Qt::ISODate)
                 << dtp->maximumDateTime().toUTC().toString(Qt::ISODate)
                 << dtp->dateTime().toUTC().toString(Qt::ISODate) << dialog->lblRange()->text()
                 << (QApplication::focusWidget() &&
                             (QApplication::focusWidget() == dtp ||
                              QApplication::focusWidget()->parentWidget() == dtp)
                         ? "focused"
                         : "not focused")
                 << dialog->findChild<QLabel*>(QStringLiteral("lblMoment"))->buddy()->objectName()
                 << (dialog->cmdOK()->isDefault() ? "OK default" : "no default");
            // Below the range it stays at the first minute.
            dtp->setDateTime(QDateTime::fromSecsSinceEpoch(kJune30 - 86400));
            // One day before the first recording is 29 June 02:00, which the edit pulls up to its
            // minimum, 30 June 02:00.
            seen << dtp->dateTime().toUTC().toString(Qt::ISODate);
            QTest::keyClick(dtp, Qt::Key_Escape);
        });
        QTest::keySequence(window_.get(), QKeySequence(QStringLiteral("Ctrl+H")));
        QTRY_VERIFY(script.done());
        QCOMPARE(script.unexpected(), 0);
        QCOMPARE(seen, (QStringList{"As of", "dtpMoment", "calendar", "yyyy-MM-dd HH:mm",
                                    "2026-06-30T02:00:00Z", "2026-07-01T02:00:37Z",
                                    "2026-07-01T02:00:00Z",
                                    "Recorded from 2026-06-30 02:00 to 2026-07-01 02:00 (2 "
                                    "recordings).",
                                    "focused", "dtpMoment", "OK default", "2026-06-30T02:00:00Z"}));
        // Esc must leave everything as it was: no recording shown, the same users, the plain
        // title.
        QVERIFY(!window_->logic().shownRecording().has_value());
        QCOMPARE(listEntries(child<QListWidget>("lstUsers")), live);
        QCOMPARE(window_->windowTitle(), QStringLiteral("Torvane"));
    }

    // OK: the window shows the recording under its banner; the controls move
    // down by the banner's strip; the banner's button goes back to now.
    void theBannerSaysWhichRecordingAndGoesBack() {
        start(true);
        const QStringList live = listEntries(child<QListWidget>("lstUsers"));
        // Both frames are measured before the banner appears, to check the shift now and the exact
        // return later.
        const QRect filters = child<QGroupBox>("fraUserFilters")->geometry();
        const QRect main = child<QGroupBox>("fraMain")->geometry();
        QLabel* banner = child<QLabel>("lblAsOf");
        auto* back = child<QPushButton>("cmdBackToNow");
        QVERIFY(!banner->isVisible());
        QVERIFY(!back->isVisible());

        testing::ModalScript script;
        // 03:00 on 30 June lies between the recordings. The window must take the last one at or
        // before it, 02:00 that day, and not the next, on 1 July.
        script.then(pick(kJune30 + 3600));
        action("mnuAsOf")->trigger();
        QTRY_VERIFY(script.done());
        QVERIFY(window_->logic().shownRecording().has_value());
        QCOMPARE(window_->logic().shownRecording()->takenAt, kJune30);
        QCOMPARE(window_->windowTitle(),
                 QStringLiteral("Torvane - as recorded 2026-06-30 02:00 (read-only)"));
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->text(), QStringLiteral("As recorded 2026-06-30 02:00; next recording "
                                                "2026-07-01 02:00. Read-only."));
        QVERIFY(back->isVisible());
        QCOMPARE(back->text(), QStringLiteral("&Back to now"));
        QVERIFY(action("mnuBackToNow")->isEnabled());
        // Fifteen twips make one pixel at 96 dpi, so a strip of 300 twips, say, would be 20
        // pixels.
        const int strip = qRound(kAsOfBannerTwips / 15.0f);
        // The filters move down whole, while fraMain moves down and loses the same height, so its
        // lower edge stays where it was.
        QCOMPARE(child<QGroupBox>("fraUserFilters")->geometry(), filters.translated(0, strip));
        QCOMPARE(child<QGroupBox>("fraMain")->y(), main.y() + strip);
        QCOMPARE(child<QGroupBox>("fraMain")->height(), main.height() - strip);
        QVERIFY(back->geometry().bottom() < filters.y() + strip);
        QVERIFY(banner->y() >= 0);

        // The recording's groups, as the grid shows them.
        auto* list = child<QListWidget>("lstUsers");
        const int smith = listEntries(list).indexOf(QStringLiteral("Smith Ann : (4)"));
        // Rules out both -1, not found, and 0, the first entry of the list.
        QVERIFY(smith > 0);
        list->setCurrentRow(smith);
        // Row 0 is the header, so row 4 is the user's fourth group; column 1 holds the name. "Key
        // Deals" exists only in the June recording, which proves the grid reads from it.
        QCOMPARE(window_->logic().flxGroups().TextMatrix(4, 1), std::string("Key Deals"));

        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(!window_->logic().shownRecording().has_value());
        QCOMPARE(window_->windowTitle(), QStringLiteral("Torvane"));
        QVERIFY(!banner->isVisible());
        QVERIFY(!back->isVisible());
        QCOMPARE(child<QGroupBox>("fraUserFilters")->geometry(), filters);
        QCOMPARE(child<QGroupBox>("fraMain")->geometry(), main);
        QCOMPARE(listEntries(list), live);
        QVERIFY(!action("mnuBackToNow")->isEnabled());
        // Going back must also release the recording's source, not merely hide the banner.
        QCOMPARE(histories_->sourcesAlive, 0);
        QVERIFY(prompts_.said.empty());
    }

    // The settings dialog shows the history file beside the connection;
    // emptied there, the window comes back to now and the item goes off.
    void theSettingsDialogHoldsTheHistoryFile() {
        start(true);
        testing::ModalScript script;
        // The steps answer modal windows in the order they are added: first the As of dialog, then
        // the settings dialog.
        script.then(pick(kJuly1));
        QString shown;
        script.then([&](QWidget* modal) {
            auto* dialog = qobject_cast<frmConfig*>(modal);
            if (!dialog) return modal->close(), void();
            auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("txtHistoryFile"));
            shown = box->text();
            box->clear();
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdOK")),
                              Qt::LeftButton);
        });
        action("mnuAsOf")->trigger();
        // The recording must be on show before the settings open, or the return to now would prove
        // nothing.
        QTRY_COMPARE(window_->logic().shownRecording().has_value(), true);
        action("mnuConfigure")->trigger();
        QTRY_VERIFY(script.done());
        QCOMPARE(script.unexpected(), 0);
        QCOMPARE(shown, QString::fromUtf8(kHistoryPath));
        QVERIFY(!window_->logic().shownRecording().has_value());
        QVERIFY(!window_->bannerShown());
        QVERIFY(!action("mnuAsOf")->isEnabled());
        QCOMPARE(action("mnuAsOf")->statusTip(), QString::fromUtf8(kAsOfNoHistoryStatus));
        // The emptied box must reach the configuration itself as an empty path, besides turning
        // the item off.
        QCOMPARE(window_->logic().appConfig()->historyFile(), std::string());
    }
};

// The application object must exist before any widget does. The exit status is qExec()'s result,
// zero only when no test failed.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WindowAsOfTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_as_of_test.moc"
