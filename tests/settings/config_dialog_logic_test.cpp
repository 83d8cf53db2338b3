// frmConfig's behaviour and the settings' message boxes, with no toolkit: a
// recording dialog view, and a front end that answers as scripted.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "settings/config_dialog.h"
#include "tests/settings/fake_connection.h"

namespace torvane {
namespace {

class RecordingDialog : public ConfigDialogView {
  public:
    std::map<ConfigControl, std::string> boxes;
    std::vector<std::string> log;
    std::string text(ConfigControl box) const override { return boxes.at(box); }
    void setText(ConfigControl box, const std::string& text) override {
        log.push_back(designOf(box) + "=" + text);
        boxes[box] = text;
    }
    void close() override { log.push_back("close"); }
    // Browse…: the starting points it was given, and what the user picks.
    std::vector<std::string> browsedFrom;
    std::string chosenFile;
    std::string askHistoryFile(const std::string& current) override {
        log.push_back("browse");
        browsedFrom.push_back(current);
        return chosenFile;
    }

    static std::string designOf(ConfigControl box) {
        // Uses the names from the design table, so the log reads like the form; an id that is not
        // in the table shows as "?".
        for (const auto& d : kConfigDialogDesign)
            if (d.id == box) return d.name;
        return "?";
    }
};

// Satisfies config's constructor where a test expects no prompting; the question is answered with
// false and the other calls do nothing.
class NoPrompts final : public ConfigPrompts {
  public:
    void showConfigDialog(config&) override {}
    bool askCheckConfiguration(const std::string&) override { return false; }
    void warnSettingNotStored(const std::string&) override {}
};

class ConfigDialogBehaviour : public ::testing::Test {
  protected:
    void SetUp() override {
        cfg_.setServer("srv");
        cfg_.setAlias("crm");
        cfg_.setUsername("sa");
        cfg_.setPassword("secret");
        cfg_.setHistoryFile("/srv/torvane/crm.torvane-history");
    }
    void expectUntouched() const {
        EXPECT_EQ(cfg_.server(), "srv");
        EXPECT_EQ(cfg_.alias(), "crm");
        EXPECT_EQ(cfg_.username(), "sa");
        EXPECT_EQ(cfg_.password(), "secret");
        EXPECT_EQ(cfg_.historyFile(), "/srv/torvane/crm.torvane-history");
    }

    // The order of these members matters: cfg_ is built from prompts_ and connections_, and logic_
    // from view_, so each must be constructed before its user and outlive it.
    testing::ConnectionLog connections_;
    NoPrompts prompts_;
    config cfg_{prompts_, testing::fakeConnections(connections_)};
    RecordingDialog view_;
    ConfigDialogLogic logic_{view_};
};

TEST_F(ConfigDialogBehaviour, TheConfigPropertyFillsTheBoxesInOrder) {
    cfg_.setServer("  spaced  ");
    EXPECT_EQ(logic_.getConfig(), nullptr);
    logic_.setConfig(cfg_);
    EXPECT_EQ(logic_.getConfig(), &cfg_);
    EXPECT_EQ(view_.log,
              (std::vector<std::string>{"txtServer=  spaced  ", "txtDB=crm", "txtUserName=sa",
                                        "txtPassword=secret",
                                        "txtHistoryFile=/srv/torvane/crm.torvane-history"}));
}

// Browse… starts at the box's file and puts the chosen one in the box; the
// settings take it only with OK. Cancel in the file dialog leaves the box.
TEST_F(ConfigDialogBehaviour, BrowseFillsTheHistoryBoxWhichOkWritesBack) {
    logic_.setConfig(cfg_);
    view_.log.clear();
    view_.chosenFile = "";
    logic_.cmdBrowse_Click();
    EXPECT_EQ(view_.log, std::vector<std::string>{"browse"});
    EXPECT_EQ(view_.boxes[ConfigControl::txtHistoryFile], "/srv/torvane/crm.torvane-history");
    view_.chosenFile =
        "/home/ann/Documents/r\xC3\xA9"
        "cent.torvane-history";
    logic_.cmdBrowse_Click();
    EXPECT_EQ(view_.browsedFrom.back(), "/srv/torvane/crm.torvane-history");
    EXPECT_EQ(view_.boxes[ConfigControl::txtHistoryFile], view_.chosenFile);
    expectUntouched();
    logic_.cmdOK_Click();
    EXPECT_EQ(cfg_.historyFile(), view_.chosenFile);

    // An emptied box is no history.
    logic_.setConfig(cfg_);
    view_.boxes[ConfigControl::txtHistoryFile] = "";
    logic_.cmdOK_Click();
    EXPECT_EQ(cfg_.historyFile(), "");
}

// The texts cover outer blanks, a UTF-8 character, an empty box, and the quotes and semicolon that
// matter in a connection string. OK copies them as they are, neither trimming nor connecting.
TEST_F(ConfigDialogBehaviour, OkWritesBackExactlyAsTypedThenCloses) {
    logic_.setConfig(cfg_);
    view_.boxes[ConfigControl::txtServer] = " host\\inst ";
    view_.boxes[ConfigControl::txtDB] = "d\xC3\xA9mo";
    view_.boxes[ConfigControl::txtUserName] = "";
    view_.boxes[ConfigControl::txtPassword] = "p;w=\"x\" ";
    expectUntouched();  // nothing is written before OK
    logic_.cmdOK_Click();
    EXPECT_EQ(cfg_.server(), " host\\inst ");
    EXPECT_EQ(cfg_.alias(), "d\xC3\xA9mo");
    EXPECT_EQ(cfg_.username(), "");
    EXPECT_EQ(cfg_.password(), "p;w=\"x\" ");
    EXPECT_EQ(view_.log.back(), "close");
    EXPECT_TRUE(connections_.opened.empty());  // no connection, no storing
}

TEST_F(ConfigDialogBehaviour, CancelClosesAndTouchesNothing) {
    logic_.setConfig(cfg_);
    // The edit comes before the click, so a Cancel that wrote back would change the server and
    // fail expectUntouched.
    view_.boxes[ConfigControl::txtServer] = "changed";
    logic_.cmdCancel_Click();
    EXPECT_EQ(view_.log.back(), "close");
    expectUntouched();
}

TEST(ConfigDialogDesign, BoxesFollowTheirLabelsAndTabFromTheServerBox) {
    int labels = 0;
    ControlKind previous = ControlKind::textBox;
    for (const auto& d : kConfigDialogDesign) {
        if (d.kind == ControlKind::textBox || d.kind == ControlKind::passwordBox) {
            EXPECT_EQ(previous, ControlKind::label) << d.name;
        }
        if (d.kind == ControlKind::label) ++labels;
        previous = d.kind;
    }
    EXPECT_EQ(labels, 5);
    EXPECT_EQ(kConfigDialogDesign[1].id, ConfigControl::txtServer);
    EXPECT_EQ(kConfigDialogDesign[1].tabIndex, 0);
    EXPECT_EQ(kConfigDialogDesign[7].kind, ControlKind::passwordBox);
    EXPECT_EQ(designOf(kConfigDialogDesign, ConfigControl::cmdOK).rect,
              (TwipRect{240, 2400, 1335, 375}));
    EXPECT_EQ(std::string(kConfigDialogForm.caption), "Configure");
    // The history file after the connection, Browse… after its box.
    EXPECT_EQ(tabOrder(kConfigDialogDesign),
              (std::vector<ConfigControl>{ConfigControl::txtServer, ConfigControl::txtDB,
                                          ConfigControl::txtUserName, ConfigControl::txtPassword,
                                          ConfigControl::txtHistoryFile, ConfigControl::cmdBrowse,
                                          ConfigControl::cmdOK, ConfigControl::cmdCancel}));
    // Every control inside the client area.
    for (const auto& d : kConfigDialogDesign) {
        EXPECT_LE(d.rect.left + d.rect.width, kConfigDialogForm.clientWidth) << d.name;
        EXPECT_LE(d.rect.top + d.rect.height, kConfigDialogForm.clientHeight) << d.name;
    }
}

// Each showMessage takes one answer from the front of the queue, so a test must queue at least as
// many answers as boxes it causes; front() on an empty deque is undefined.
class ScriptedFrontEnd : public SettingsFrontEnd {
  public:
    std::vector<Message> shown;
    std::deque<MessageAnswer> answers;
    int dialogs = 0;
    void showConfigDialog(config&) override { ++dialogs; }
    MessageAnswer showMessage(const Message& message) override {
        shown.push_back(message);
        const MessageAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
};

// OK becomes true and Cancel false. The text is three parts joined by line breaks: a fixed
// heading, the failure text passed in, and the question.
TEST(StandardConfigPrompts, TheQuestionAfterAFailedConnection) {
    ScriptedFrontEnd frontEnd;
    StandardConfigPrompts prompts(frontEnd);
    frontEnd.answers = {MessageAnswer::ok, MessageAnswer::cancel};
    EXPECT_TRUE(prompts.askCheckConfiguration("Login failed for user 'sa'."));
    EXPECT_FALSE(prompts.askCheckConfiguration("Login failed for user 'sa'."));
    ASSERT_EQ(frontEnd.shown.size(), 2u);
    const Message& m = frontEnd.shown[0];
    EXPECT_EQ(m.name, "checkConfiguration");
    EXPECT_EQ(m.title, "Error");
    EXPECT_EQ(m.text,
              "Database connection failed.\r\nLogin failed for user 'sa'.\r\nCheck "
              "configuration? (Cancel will exit)");
    EXPECT_EQ(m.buttons, MessageButtons::okCancel);
    EXPECT_EQ(m.icon, MessageIcon::none);
}

TEST(StandardConfigPrompts, TheWarningAndTheDialogGoToTheFrontEnd) {
    ScriptedFrontEnd frontEnd;
    StandardConfigPrompts prompts(frontEnd);
    // A warning offers OK alone, yet an answer must still be queued because showMessage takes one.
    frontEnd.answers = {MessageAnswer::ok};
    prompts.warnSettingNotStored("The server is too long.");
    ASSERT_EQ(frontEnd.shown.size(), 1u);
    EXPECT_EQ(frontEnd.shown[0].name, "settingNotStored");
    EXPECT_EQ(frontEnd.shown[0].title, "Setting not stored");
    EXPECT_EQ(frontEnd.shown[0].text, "The server is too long.");
    EXPECT_EQ(frontEnd.shown[0].buttons, MessageButtons::ok);
    EXPECT_EQ(frontEnd.shown[0].icon, MessageIcon::warning);
    // This config gets silent prompts of its own, so the one dialog counted below can come just
    // from the direct call to prompts.
    NoPrompts none;
    testing::ConnectionLog log;
    config cfg(none, testing::fakeConnections(log));
    prompts.showConfigDialog(cfg);
    EXPECT_EQ(frontEnd.dialogs, 1);
}

}  // namespace
}  // namespace torvane
