// The settings dialog on its own: layout, keyboard, and what it does to the
// config object it edits.
#include "settings/qt/frmConfig.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "settings/config.h"
#include "settings/qt/config_prompts_qt.h"
#include "tests/settings/fake_connection.h"
#include "tests/settings/qt/modal_script.h"
#include "tests/settings/qt/type_text.h"

namespace torvane {

class NoPrompts final : public ConfigPrompts {
  public:
    void showConfigDialog(config&) override {}
    bool askCheckConfiguration(const std::string&) override { return false; }
    void warnSettingNotStored(const std::string&) override {}
};

class FrmConfigTest : public QObject {
    Q_OBJECT

  private:
    testing::ConnectionLog log_;
    NoPrompts prompts_;

    std::unique_ptr<config> filledConfig() {
        auto cfg = std::make_unique<config>(prompts_, testing::fakeConnections(log_));
        cfg->setServer("srv");
        cfg->setAlias("crm");
        cfg->setUsername("sa");
        cfg->setPassword("secret");
        return cfg;
    }

    template <class T>
    static T* child(QWidget& dlg, const char* name) {
        T* w = dlg.findChild<T*>(QString::fromLatin1(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }

    static void expectUntouched(const config& cfg) {
        QCOMPARE(cfg.server(), std::string("srv"));
        QCOMPARE(cfg.alias(), std::string("crm"));
        QCOMPARE(cfg.username(), std::string("sa"));
        QCOMPARE(cfg.password(), std::string("secret"));
    }

  private slots:
    void layoutInTwipsAtFifteenPerPixel_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("geometry");
        // left, top, width, height in twips / 15
        QTest::newRow("lblServer") << "lblServer"
                                   << "Server" << QRect(8, 8, 89, 17);
        QTest::newRow("txtServer") << "txtServer"
                                   << "" << QRect(104, 8, 121, 19);
        QTest::newRow("lblDB") << "lblDB"
                               << "Database" << QRect(8, 32, 89, 17);
        QTest::newRow("txtDB") << "txtDB"
                               << "" << QRect(104, 32, 121, 19);
        QTest::newRow("lblUserName") << "lblUserName"
                                     << "Username" << QRect(8, 56, 89, 17);
        QTest::newRow("txtUserName") << "txtUserName"
                                     << "" << QRect(104, 56, 121, 19);
        QTest::newRow("lblPassword") << "lblPassword"
                                     << "Password" << QRect(8, 80, 89, 17);
        QTest::newRow("txtPassword") << "txtPassword"
                                     << "" << QRect(104, 80, 121, 19);
        QTest::newRow("lblHistoryFile") << "lblHistoryFile"
                                        << "History file" << QRect(8, 104, 89, 17);
        QTest::newRow("txtHistoryFile") << "txtHistoryFile"
                                        << "" << QRect(104, 104, 121, 19);
        QTest::newRow("cmdBrowse") << "cmdBrowse"
                                   << "&Browse…" << QRect(152, 128, 73, 25);
        QTest::newRow("cmdOK") << "cmdOK"
                               << "OK" << QRect(16, 160, 89, 25);
        QTest::newRow("cmdCancel") << "cmdCancel"
                                   << "Cancel" << QRect(120, 160, 89, 25);
    }

    void layoutInTwipsAtFifteenPerPixel() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, geometry);
        frmConfig dlg;
        dlg.show();
        QWidget* w = dlg.findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(w->geometry(), geometry);
        if (auto* label = qobject_cast<QLabel*>(w)) QCOMPARE(label->text(), caption);
        if (auto* button = qobject_cast<QPushButton*>(w)) QCOMPARE(button->text(), caption);
        // Resizing the window moves nothing.
        dlg.resize(600, 400);
        QCOMPARE(w->geometry(), geometry);
        dlg.resize(100, 60);
        QCOMPARE(w->geometry(), geometry);
    }

    void windowCaptionSizeAndStyle() {
        frmConfig dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Configure"));
        QCOMPARE(dlg.size(), QSize(232, 193));  // 3480 x 2895 twips
        Qt::WindowFlags flags = dlg.windowFlags();
        QCOMPARE(dlg.windowType(), Qt::Window);  // an ordinary window, not a dialog frame
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(dlg.minimumSize() != dlg.maximumSize());  // resizable
    }

    void takesTheProgramsIcon() {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        QApplication::setWindowIcon(QIcon(pixmap));
        frmConfig dlg;
        QVERIFY(!dlg.windowIcon().isNull());
        QCOMPARE(dlg.windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
        QApplication::setWindowIcon(QIcon());
    }

    void tabOrderFocusAndPasswordEcho() {
        frmConfig dlg;
        dlg.show();
        QCOMPARE(dlg.focusWidget(), child<QLineEdit>(dlg, "txtServer"));
        const char* order[] = {"txtServer",      "txtDB",     "txtUserName", "txtPassword",
                               "txtHistoryFile", "cmdBrowse", "cmdOK",       "cmdCancel"};
        QWidget* w = child<QWidget>(dlg, order[0]);
        for (size_t k = 1; k < std::size(order); ++k) {
            do w = w->nextInFocusChain();
            while (w->focusPolicy() == Qt::NoFocus);
            QCOMPARE(w->objectName(), QString::fromLatin1(order[k]));
        }
        auto* password = child<QLineEdit>(dlg, "txtPassword");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // Each typed character shows as "*", whatever the style's own mask is.
        password->setText(QStringLiteral("secret"));
        QCOMPARE(password->displayText(), QStringLiteral("******"));
        for (const char* box : {"txtServer", "txtDB", "txtUserName"})
            QCOMPARE(child<QLineEdit>(dlg, box)->echoMode(), QLineEdit::Normal);
    }

    void labelsNameTheirBoxes() {
        frmConfig dlg;
        const std::pair<const char*, const char*> pairs[] = {{"lblServer", "txtServer"},
                                                             {"lblDB", "txtDB"},
                                                             {"lblUserName", "txtUserName"},
                                                             {"lblPassword", "txtPassword"},
                                                             {"lblHistoryFile", "txtHistoryFile"}};
        for (auto [label, box] : pairs)
            QCOMPARE(child<QLabel>(dlg, label)->buddy(), child<QLineEdit>(dlg, box));
    }

    void configPropertyFillsTheBoxes() {
        auto cfg = filledConfig();
        cfg->setServer("  spaced  ");
        frmConfig dlg;
        QVERIFY(dlg.config() == nullptr);
        dlg.setConfig(*cfg);
        QCOMPARE(dlg.config(), cfg.get());
        QCOMPARE(child<QLineEdit>(dlg, "txtServer")->text(), QStringLiteral("  spaced  "));
        QCOMPARE(child<QLineEdit>(dlg, "txtDB")->text(), QStringLiteral("crm"));
        QCOMPARE(child<QLineEdit>(dlg, "txtUserName")->text(), QStringLiteral("sa"));
        QCOMPARE(child<QLineEdit>(dlg, "txtPassword")->text(), QStringLiteral("secret"));
    }

    void okWritesBackExactlyAsTypedAndCloses() {
        auto cfg = filledConfig();
        frmConfig dlg;
        dlg.setConfig(*cfg);
        dlg.show();
        const std::pair<const char*, QString> typed[] = {
            {"txtServer", QStringLiteral(" host\\inst ")},
            {"txtDB", QStringLiteral("d\u00E9mo")},
            {"txtUserName", QStringLiteral("")},
            {"txtPassword", QStringLiteral("p;w=\"x\" ")}};
        for (auto& [name, text] : typed) {
            auto* box = child<QLineEdit>(dlg, name);
            box->clear();
            testing::typeText(box, text);
        }
        // Nothing is written before OK.
        expectUntouched(*cfg);
        QTest::mouseClick(child<QPushButton>(dlg, "cmdOK"), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(cfg->server(), std::string(" host\\inst "));
        QCOMPARE(cfg->alias(), std::string("d\xC3\xA9mo"));
        QCOMPARE(cfg->username(), std::string(""));
        QCOMPARE(cfg->password(), std::string("p;w=\"x\" "));
    }

    void cancelAndTheCloseBoxTouchNothing() {
        for (bool closeBox : {false, true}) {
            auto cfg = filledConfig();
            frmConfig dlg;
            dlg.setConfig(*cfg);
            dlg.show();
            QTest::keyClicks(child<QLineEdit>(dlg, "txtServer"), "changed");
            if (closeBox)
                QVERIFY(dlg.close());
            else
                QTest::mouseClick(child<QPushButton>(dlg, "cmdCancel"), Qt::LeftButton);
            QVERIFY(!dlg.isVisible());
            expectUntouched(*cfg);
        }
    }

    void enterAndEscPressNeitherButton() {
        auto cfg = filledConfig();
        frmConfig dlg;
        dlg.setConfig(*cfg);
        dlg.show();
        auto* ok = child<QPushButton>(dlg, "cmdOK");
        auto* cancel = child<QPushButton>(dlg, "cmdCancel");
        QVERIFY(!ok->isDefault() && !ok->autoDefault());
        QVERIFY(!cancel->isDefault() && !cancel->autoDefault());
        QSignalSpy okClicks(ok, &QPushButton::clicked);
        QSignalSpy cancelClicks(cancel, &QPushButton::clicked);
        QTest::keyClicks(child<QLineEdit>(dlg, "txtServer"), "x");
        for (QWidget* target :
             {static_cast<QWidget*>(child<QLineEdit>(dlg, "txtServer")), static_cast<QWidget*>(ok),
              static_cast<QWidget*>(cancel), static_cast<QWidget*>(&dlg)}) {
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                QTest::keyClick(target, key);
                QVERIFY2(dlg.isVisible(), qPrintable(target->objectName()));
            }
        }
        QCOMPARE(okClicks.count(), 0);
        QCOMPARE(cancelClicks.count(), 0);
        expectUntouched(*cfg);
    }

    // The history file beside the connection: its label names the box,
    // Browse… opens a file dialog that may name a file still to be
    // made, and OK writes the box back as the other boxes. Cancel in the
    // file dialog leaves the box as it was.
    void browseFillsTheHistoryBoxWhichOkWritesBack() {
        auto cfg = filledConfig();
        cfg->setHistoryFile("/nonexistent/old.torvane-history");
        frmConfig dlg;
        dlg.setConfig(*cfg);
        dlg.show();
        auto* box = child<QLineEdit>(dlg, "txtHistoryFile");
        QCOMPARE(box->text(), QStringLiteral("/nonexistent/old.torvane-history"));
        QCOMPARE(child<QLabel>(dlg, "lblHistoryFile")->buddy(), box);

        QTemporaryDir folder;
        const QString chosen = folder.filePath(QStringLiteral("crm.torvane-history"));
        testing::ModalScript script;
        QString title;
        QStringList filters;
        bool asksToOverwrite = true;
        script.then([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        script.then([&](QWidget* modal) {
            auto* files = qobject_cast<QFileDialog*>(modal);
            if (!files) return modal->close(), void();
            title = files->windowTitle();
            filters = files->nameFilters();
            asksToOverwrite = !files->testOption(QFileDialog::DontConfirmOverwrite);
            files->selectFile(chosen);
            static_cast<QDialog*>(files)->accept();
        });
        QTest::mouseClick(child<QPushButton>(dlg, "cmdBrowse"), Qt::LeftButton);
        QCOMPARE(box->text(), QStringLiteral("/nonexistent/old.torvane-history"));
        QTest::mouseClick(child<QPushButton>(dlg, "cmdBrowse"), Qt::LeftButton);
        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), 0);
        QCOMPARE(title, QStringLiteral("History file"));
        QCOMPARE(filters.front(), QStringLiteral("Torvane history (*.torvane-history)"));
        QVERIFY(!asksToOverwrite);
        QCOMPARE(box->text(), chosen);
        QCOMPARE(cfg->historyFile(), std::string("/nonexistent/old.torvane-history"));
        QTest::mouseClick(child<QPushButton>(dlg, "cmdOK"), Qt::LeftButton);
        QCOMPARE(QString::fromStdString(cfg->historyFile()), chosen);
    }

    void questionTextJoinsItsPartsWithLineBreaks() {
        QCOMPARE(checkConfigurationText("Login failed for user 'sa'."),
                 std::string("Database connection failed.\r\nLogin failed for user "
                             "'sa'.\r\nCheck configuration? (Cancel will exit)"));
    }
};

}  // namespace torvane

QTEST_MAIN(torvane::FrmConfigTest)
#include "frmconfig_test.moc"
