// The settings sequences through the real dialog and message boxes, the real
// Registry class in a private store, and scripted connections.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "settings/config.h"
#include "settings/qt/config_prompts_qt.h"
#include "settings/qt/frmConfig.h"
#include "tests/settings/fake_connection.h"
#include "tests/settings/fake_random.h"
#include "tests/settings/qt/modal_script.h"
#include "tests/settings/registry_home.h"
#include "tests/settings/qt/type_text.h"

namespace torvane {

using testing::ModalScript;
using Values = QStringList;  // server, database, user name, password

class ConfigDialogTest : public QObject {
    Q_OBJECT

  private:
    testing::ConnectionLog log_;
    QtConfigPrompts prompts_{nullptr};
    QList<Values> dialogsShowed_;
    QStringList boxTexts_;
    QStringList warnings_;
    int badBoxes_ = 0;

    std::unique_ptr<config> makeConfig(std::vector<int> seeds = {1}) {
        auto random = std::make_unique<testing::ScriptedRandom>();
        for (int s : seeds) random->push(testing::drawForSeed(s));
        return std::make_unique<config>(prompts_, testing::fakeConnections(log_),
                                        std::move(random));
    }

    static QLineEdit* box(QWidget* dlg, const char* name) {
        return dlg->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    static const char* const* boxNames() {
        static const char* const names[] = {"txtServer", "txtDB", "txtUserName", "txtPassword"};
        return names;
    }

    // Records what the dialog shows, then types `values` (if any) and
    // presses OK, or presses Cancel.
    ModalScript::Step dialog(std::optional<Values> values) {
        return [this, values](QWidget* w) {
            auto* dlg = qobject_cast<frmConfig*>(w);
            if (!dlg) {
                w->close();
                return;
            }
            Values showed;
            for (int k = 0; k < 4; ++k) showed << box(dlg, boxNames()[k])->text();
            dialogsShowed_ << showed;
            if (!values) {
                QTest::mouseClick(dlg->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
                return;
            }
            for (int k = 0; k < 4; ++k) {
                box(dlg, boxNames()[k])->clear();
                testing::typeText(box(dlg, boxNames()[k]), (*values)[k]);
            }
            QTest::mouseClick(dlg->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
        };
    }

    // Answers the connection question: OK, Cancel, or Esc.
    ModalScript::Step question(const char* how) {
        return [this, how](QWidget* w) {
            auto* mb = qobject_cast<QMessageBox*>(w);
            if (!mb || mb->objectName() != QLatin1String("checkConfiguration")) {
                w->close();
                return;
            }
            // Checked after the run: a failed check here would leave the box open.
            if (mb->windowTitle() != QStringLiteral("Error") || mb->icon() != QMessageBox::NoIcon ||
                mb->standardButtons() != (QMessageBox::Ok | QMessageBox::Cancel) ||
                mb->defaultButton() != mb->button(QMessageBox::Ok))
                ++badBoxes_;
            boxTexts_ << mb->text();
            if (QByteArray(how) == "Esc")
                QTest::keyClick(mb, Qt::Key_Escape);
            else
                mb->button(QByteArray(how) == "OK" ? QMessageBox::Ok : QMessageBox::Cancel)
                    ->click();
        };
    }

    ModalScript::Step warning() {
        return [this](QWidget* w) {
            auto* mb = qobject_cast<QMessageBox*>(w);
            if (mb) warnings_ << mb->text();
            w->close();
        };
    }

    static std::optional<std::string> stored(const char* name) {
        return testing::storedText(kSettingsKeyPath, name);
    }

    static void expectUserExit(const std::function<void()>& run) {
        try {
            run();
            QFAIL("no error");
        } catch (const RaisedError& e) {
            QCOMPARE(e.number(), 100);
            QCOMPARE(e.source(), std::string("config.configure"));
            QCOMPARE(e.description(), std::string("User Exit"));
        }
    }

  private slots:
    void initTestCase() { testing::useFreshRegistryHome(); }

    void init() {
        testing::deleteSettings();
        log_ = testing::ConnectionLog{};
        dialogsShowed_.clear();
        boxTexts_.clear();
        warnings_.clear();
        badBoxes_ = 0;
    }

    void cleanup() { QCOMPARE(badBoxes_, 0); }

    void firstRunOpensAnEmptyDialogAndStoresWhatWorked() {
        ModalScript script;
        script.then(dialog(Values{"srv", "crm", "sa", "abc"}));
        log_.outcomes = {false, true};
        auto cfg = makeConfig({1});
        cfg->load();
        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), 0);
        QCOMPARE(dialogsShowed_, (QList<Values>{{"", "", "", ""}}));
        QCOMPARE(stored("server"), std::optional<std::string>("srv"));
        QCOMPARE(stored("alias"), std::optional<std::string>("crm"));
        QCOMPARE(stored("username"), std::optional<std::string>("sa"));
        QCOMPARE(stored("password"), std::optional<std::string>("0135C56C"));
        QVERIFY(cfg->conn().isOpen());
    }

    void cancelInTheDialogAtStartUpRetriesTheStoredValues() {
        testing::storeText(kSettingsKeyPath, "server", "srv");
        testing::storeText(kSettingsKeyPath, "password", "0135C56C");
        log_.outcomes = {false, false, false};
        ModalScript script;
        script.then(dialog(std::nullopt));
        script.then(question("OK"));
        script.then(dialog(std::nullopt));
        script.then(question("Cancel"));
        auto cfg = makeConfig();
        expectUserExit([&] { cfg->load(); });
        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), 0);
        QCOMPARE(log_.opened.size(), size_t(3));
        for (const auto& s : log_.opened) QCOMPARE(s, log_.opened.front());
        QCOMPARE(dialogsShowed_.size(), 2);
        QCOMPARE(dialogsShowed_[1], (Values{"srv", "", "", "abc"}));
        QCOMPARE(boxTexts_[0], QString::fromStdString(checkConfigurationText(log_.failureText)));
        QCOMPARE(stored("password"), std::optional<std::string>("0135C56C"));
    }

    void okInTheQuestionShowsTheValuesJustTried() {
        log_.outcomes = {false, true};
        ModalScript script;
        script.then(dialog(Values{"tried", "db", "u", "pw"}));
        script.then(question("OK"));
        script.then(dialog(std::nullopt));  // keeps the values tried
        auto cfg = makeConfig({1});
        cfg->configure();
        QVERIFY(script.done());
        QCOMPARE(dialogsShowed_[1], (Values{"tried", "db", "u", "pw"}));
        QCOMPARE(stored("server"), std::optional<std::string>("tried"));
    }

    void escInTheQuestionIsCancel() {
        log_.outcomes = {false};
        ModalScript script;
        script.then(dialog(Values{"srv", "crm", "sa", "abc"}));
        script.then(question("Esc"));
        auto cfg = makeConfig();
        expectUserExit([&] { cfg->configure(); });
        QVERIFY(script.done());
        QVERIFY(!testing::keyExists(kSettingsKeyPath));
    }

    void threeFailuresThenSuccessFromTheMenu() {
        auto cfg = makeConfig({1});
        testing::failTimes(log_, 3);
        ModalScript script;
        for (int k = 0; k < 3; ++k) {
            script.then(dialog(Values{QString("s%1").arg(k), "d", "u", "p"}));
            script.then(question("OK"));
        }
        script.then(dialog(Values{"srv", "crm", "sa", "abc"}));
        cfg->configure();
        QVERIFY(script.done());
        QCOMPARE(script.handled(), 7);
        QCOMPARE(dialogsShowed_.size(), 4);
        QCOMPARE(boxTexts_.size(), 3);
        QCOMPARE(log_.created, 1);
        QVERIFY(cfg->conn().isOpen());
        QCOMPARE(stored("server"), std::optional<std::string>("srv"));
        QCOMPARE(stored("password"), std::optional<std::string>("0135C56C"));
    }

    void typedBlanksReachTheServerAndAreStoredTrimmed() {
        ModalScript script;
        script.then(dialog(Values{" srv ", "crm ", "sa", " pw "}));
        auto cfg = makeConfig({1});
        cfg->configure();
        QCOMPARE(cfg->server(), std::string(" srv "));
        QCOMPARE(log_.opened.back(),
                 std::string("Provider=sqloledb;Data Source=\" srv \";Initial Catalog=\"crm \";"
                             "User Id=sa;Password=\" pw \""));
        QCOMPARE(stored("server"), std::optional<std::string>("srv"));
        QCOMPARE(stored("alias"), std::optional<std::string>("crm"));
    }

    void aStoredEmptyPasswordShowsAnEmptyBoxAndIsStoredAsTheSeedAlone() {
        testing::storeText(kSettingsKeyPath, "server", "srv");
        testing::storeText(kSettingsKeyPath, "password", "");
        log_.outcomes = {false, true};
        ModalScript script;
        script.then(dialog(std::nullopt));
        auto cfg = makeConfig({200});
        cfg->load();
        QVERIFY(script.done());
        QCOMPARE(dialogsShowed_[0], (Values{"srv", "", "", ""}));
        QCOMPARE(stored("password"), std::optional<std::string>("C8"));
    }

    void eachSaveDrawsANewSeed() {
        ModalScript script;
        script.then(dialog(Values{"srv", "crm", "sa", "abc"}));
        script.then(dialog(std::nullopt));
        auto cfg = makeConfig({1, 2});
        cfg->configure();
        QCOMPARE(stored("password"), std::optional<std::string>("0135C56C"));
        cfg->configure();
        // Seed 2, worked by hand in the sequence tests.
        QCOMPARE(stored("password"), std::optional<std::string>("0234C46D"));
        QVERIFY(script.done());
    }

    void readingConnBeforeConnectShowsNothingAndOpensNothing() {
        ModalScript script;
        auto cfg = makeConfig();
        QVERIFY(!cfg->conn().isOpen());
        QTest::qWait(20);
        QCOMPARE(script.unexpected(), 0);
        QVERIFY(log_.opened.empty());
    }

    void aPasswordThatCannotBeStoredIsUsedAndTheUserIsTold() {
        ModalScript script;
        script.then(dialog(Values{"srv", "crm", "sa", QString::fromUtf8("\xE2\x98\x83pw")}));
        script.then(warning());
        auto cfg = makeConfig({1});
        cfg->configure();
        QVERIFY(script.done());
        QCOMPARE(warnings_.size(), 1);
        QVERIFY(warnings_[0].contains("Windows-1252"));
        QCOMPARE(cfg->password(), std::string("\xE2\x98\x83pw"));
        QCOMPARE(stored("password"), std::optional<std::string>("01"));
    }
};

}  // namespace torvane

QTEST_MAIN(torvane::ConfigDialogTest)
#include "config_dialog_test.moc"
