// Tools, "As of…" against a recording view: the settings name a history, an
// in-memory history answers with real connections of the embedded engine on
// small databases as the tables stood at each recording, and the window's
// own statements run on them. The live database is the window's fixture,
// reached through a spy that says whether the window still asked it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mainwindow/as_of.h"
#include "mainwindow/main_window_logic.h"
#include "mainwindow/review_file_writer.h"
#include "tests/mainwindow/fake_history.h"
#include "tests/mainwindow/fake_review_writer.h"
#include "tests/mainwindow/recording_view.h"
#include "tests/mainwindow/spy_connection.h"
#include "tests/settings/registry_home.h"
#include "tests/spreadsheet/recording_dispatch.h"

namespace torvane {
namespace {

using namespace torvane::testing;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// 2026-06-30 02:00, 2026-07-01 02:00:37 and 2026-07-02 02:00 UTC.
constexpr int64_t kJune30 = 1782784800;
constexpr int64_t kJuly1 = 1782871237;
constexpr int64_t kJuly2 = 1782957600;

const char* const kHistoryPath = "/srv/torvane/history.torvane-history";

const Strings kLiveUsers = {"Everybody",         "Anderson Smith : (2)", "Baker Rita : (2)",
                            "Johnson Pat : (2)", "Jones Ann : (3)",      "O'Brien Sean : (2)",
                            "Smith Ann : (4)",   "Van Dyke Ann : (2)"};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) throw std::logic_error("fixture text not found: " + from);
    return text.replace(at, from.size(), to);
}

int rowOf(const GridData& g, const std::string& name) {
    for (int r = g.FixedRows(); r < g.Rows(); ++r)
        if (g.TextMatrix(r, 1) == name) return r;
    return -1;
}

class AsOf : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The recordings' times are said in local time; here that is UTC.
        setenv("TZ", "UTC", 1);
        tzset();
        useFreshRegistryHome();
        live_ = new std::string((fs::temp_directory_path() /
                                 ("torvane-as-of-" + std::to_string(::getpid()) + ".sqlite"))
                                    .string());
        buildSqliteDatabaseFromScript(readFile(WINDOW_FIXTURE_SQL), *live_);
    }
    static void TearDownTestSuite() {
        fs::remove(*live_);
        delete live_;
    }

    void SetUp() override {
        deleteSettings();
        storeText(kSettingsKeyPath, "server", "sqlite:" + *live_);
        storeText(kSettingsKeyPath, kHistoryFileValue, kHistoryPath);
        const std::string live = readFile(WINDOW_FIXTURE_SQL);
        // On 30 June Jones's team grant was to another team, and Big Deals
        // was called Key Deals; on 1 July Smith Accounts did not exist yet.
        histories_.addRecording(kHistoryPath, kJune30,
                                replaced(replaced(live, "('U6UJ9A000003', 'F6UJ9A000001')",
                                                  "('U6UJ9A000003', 'F6UJ9A000009')"),
                                         "'Big Deals'", "'Key Deals'"));
        histories_.addRecording(
            kHistoryPath, kJuly1,
            replaced(live,
                     "  ('PG0000000003', 8, 'Account', 'Smith Accounts', 'U6UJ9A000001', NULL, "
                     "'2003-06-01T00:00:00'),\n",
                     ""));
        histories_.addRecording(kHistoryPath, kJuly2, live);
    }

    MainWindowServices services(bool withHistory = true) {
        MainWindowServices s;
        s.makeConnection = [this] {
            return std::make_unique<SpyConnection>(createConnection(), spy_);
        };
        s.makeSpreadsheetApp = [this] { return makeRecordingApp(calls_); };
        s.reviewWriter = &writer_;
        if (withHistory) s.openHistory = histories_.factory();
        return s;
    }

    void start(bool withHistory = true) {
        logic_ = std::make_unique<MainWindowLogic>(view_, services(withHistory));
        ASSERT_TRUE(logic_->load());
        view_.log.clear();
    }

    // The user picks `moment` in the picker.
    void showAsOf(int64_t moment) {
        view_.pickedMoment = moment;
        logic_->mnuAsOf_Click();
    }

    Strings gridColumn(int col) const {
        Strings out;
        const GridData& g = logic_->flxGroups();
        for (int r = g.FixedRows(); r < g.Rows(); ++r) out.push_back(g.TextMatrix(r, col));
        return out;
    }

    void choose(const std::string& entry) {
        view_.current = -1;
        for (size_t i = 0; i < view_.entries.size(); ++i)
            if (view_.entries[i] == entry) view_.current = static_cast<int>(i);
        ASSERT_GE(view_.current, 0) << entry;
        logic_->lstUsers_Click();
    }

    static std::string* live_;
    FakeHistories histories_;
    FakeReviewWriter writer_;
    ConnectionSpy spy_;
    CallLog calls_;
    RecordingView view_;
    std::unique_ptr<MainWindowLogic> logic_;
};

std::string* AsOf::live_ = nullptr;

// Without a history in the settings, or without a history behind the
// program, the command is off and its status text says why.
TEST_F(AsOf, TheCommandIsOffWithItsReasonWhileNoHistoryIsSet) {
    deleteSettings();
    storeText(kSettingsKeyPath, "server", "sqlite:" + *live_);
    start();
    EXPECT_TRUE(view_.disabled[MainControl::mnuAsOf]);
    EXPECT_EQ(view_.statusTexts[MainControl::mnuAsOf], kAsOfNoHistoryStatus);
    EXPECT_TRUE(view_.disabled[MainControl::mnuBackToNow]);
    EXPECT_EQ(view_.statusTexts[MainControl::mnuBackToNow], kBackToNowLiveStatus);
    EXPECT_FALSE(view_.bannerShown);
    EXPECT_EQ(view_.texts[MainControl::window], "Torvane");
    // A click that arrives anyway opens nothing.
    showAsOf(kJuly1);
    EXPECT_TRUE(histories_.openedPaths.empty());
    EXPECT_TRUE(view_.momentQuestions.empty());

    logic_.reset();
    storeText(kSettingsKeyPath, kHistoryFileValue, kHistoryPath);
    start(false);
    EXPECT_TRUE(view_.disabled[MainControl::mnuAsOf]);
    EXPECT_EQ(view_.statusTexts[MainControl::mnuAsOf], kAsOfNoReaderStatus);

    logic_.reset();
    start();
    EXPECT_FALSE(view_.disabled[MainControl::mnuAsOf]);
    EXPECT_EQ(view_.statusTexts[MainControl::mnuAsOf], kAsOfStatus);
}

// The picker is limited to the recorded range and starts at the last
// recording; the whole window then shows the recording in force at the
// picked moment, and the live database is asked nothing.
TEST_F(AsOf, APickedMomentShowsTheRecordingInForceReadOnly) {
    start();
    const int liveQueries = spy_.userListQueries + spy_.groupsQueries + spy_.userCodeQueries;
    showAsOf(kJune30 + 3 * 3600);
    ASSERT_EQ(view_.momentQuestions.size(), 1u);
    const MomentQuestion& q = view_.momentQuestions[0];
    EXPECT_EQ(q.earliest, kJune30);
    EXPECT_EQ(q.latest, kJuly2);
    EXPECT_EQ(q.initial, kJuly2);
    EXPECT_EQ(q.range, "Recorded from 2026-06-30 02:00 to 2026-07-02 02:00 (3 recordings).");
    EXPECT_EQ(histories_.openedPaths, Strings{kHistoryPath});
    EXPECT_EQ(histories_.openedRecordings, std::vector<int64_t>{kJune30});

    EXPECT_EQ(view_.texts[MainControl::window],
              "Torvane - as recorded 2026-06-30 02:00 (read-only)");
    EXPECT_EQ(view_.texts[MainControl::lblAsOf],
              "As recorded 2026-06-30 02:00; next recording 2026-07-01 02:00. Read-only.");
    EXPECT_TRUE(view_.bannerShown);
    EXPECT_FALSE(view_.disabled[MainControl::mnuBackToNow]);
    EXPECT_EQ(view_.statusTexts[MainControl::mnuBackToNow], kBackToNowStatus);
    ASSERT_TRUE(logic_->shownRecording().has_value());
    EXPECT_EQ(logic_->shownRecording()->takenAt, kJune30);

    EXPECT_EQ(view_.entries[4], "Jones Ann : (2)");
    EXPECT_EQ(view_.texts[MainControl::fraResults], "Results for: Everybody");
    choose("Smith Ann : (4)");
    EXPECT_EQ(gridColumn(1),
              (Strings{"All Accounts", "Smith Accounts", "All Contacts", "Key Deals"}));
    EXPECT_EQ(view_.texts[MainControl::lblCountOpportunity], "Opportunity groups: 1");
    EXPECT_EQ(view_.texts[MainControl::fraResults], "Results for: ASMITH");
    // The tooltips and who can see a group, as of then too.
    const GridData& g = logic_->flxGroups();
    EXPECT_EQ(logic_->flxGroups_ToolTip(rowOf(g, "Key Deals")), "Visible through: own");
    logic_->mnuWhoCanSee_Click(rowOf(g, "Key Deals"));
    ASSERT_EQ(view_.whoCanSee.size(), 1u);
    EXPECT_EQ(view_.whoCanSee[0]->caption(),
              "Who can see Opportunity/Key Deals (as recorded 2026-06-30 02:00)");
    choose("Jones Ann : (2)");
    EXPECT_EQ(gridColumn(1), (Strings{"All Accounts", "All Contacts"}));

    EXPECT_EQ(spy_.userListQueries + spy_.groupsQueries + spy_.userCodeQueries, liveQueries);
    EXPECT_TRUE(view_.messages.empty());
}

// The filters run on the recording: its users, under the boxes and the name.
TEST_F(AsOf, TheFiltersRunOnTheRecording) {
    start();
    showAsOf(kJuly1 + 60);
    view_.texts[MainControl::txtUsernameFilter] = "smith";
    logic_->txtUsernameFilter_Change();
    ASSERT_TRUE(view_.fireTimer(*logic_));
    EXPECT_EQ(view_.entries, (Strings{"Everybody", "Anderson Smith : (2)", "Smith Ann : (3)"}));
    view_.ticked[MainControl::chkNetwork] = false;
    logic_->userTypeBox_Click();
    ASSERT_TRUE(view_.fireTimer(*logic_));
    EXPECT_EQ(view_.entries, (Strings{"Everybody", "Anderson Smith : (2)"}));
    EXPECT_EQ(logic_->shownRecording()->takenAt, kJuly1);
}

// The picker gives minutes, as the recordings are named: a picked minute
// stands for the whole of it. Before the first recording it is the first.
TEST_F(AsOf, APickedMinuteFindsARecordingTakenWithinIt) {
    start();
    showAsOf(kJuly1 - 37);  // 2026-07-01 02:00:00
    EXPECT_EQ(logic_->shownRecording()->takenAt, kJuly1);
    EXPECT_EQ(view_.texts[MainControl::lblAsOf],
              "As recorded 2026-07-01 02:00; next recording 2026-07-02 02:00. Read-only.");
    // The next pick starts where the window is.
    showAsOf(kJuly2 + 86400);
    ASSERT_EQ(view_.momentQuestions.size(), 2u);
    EXPECT_EQ(view_.momentQuestions[1].initial, kJuly1);
    EXPECT_EQ(view_.texts[MainControl::lblAsOf],
              "As recorded 2026-07-02 02:00, the last recording. Read-only.");
    EXPECT_EQ(view_.entries, kLiveUsers);
    // One history open at a time: the previous pick's went.
    EXPECT_EQ(histories_.sourcesAlive, 1);
}

TEST(AsOfTexts, TheRecordingInForceAndThePickedMinute) {
    const std::vector<history::RecordingInfo> r = {{1, 1000, 3}, {2, 2000, 0}, {3, 3000, 1}};
    struct Case {
        int64_t moment;
        size_t index;
    };
    for (const Case c : {Case{0, 0}, Case{999, 0}, Case{1000, 0}, Case{1999, 0}, Case{2000, 1},
                         Case{2999, 1}, Case{3000, 2}, Case{999999, 2}})
        EXPECT_EQ(recordingInForce(r, c.moment), c.index) << c.moment;
    EXPECT_EQ(endOfPickedMinute(120), 179);
    EXPECT_EQ(endOfPickedMinute(179), 179);
    EXPECT_EQ(endOfPickedMinute(0), 59);
    EXPECT_EQ(endOfPickedMinute(-1), -1);
    EXPECT_EQ(endOfPickedMinute(-60), -1);
    EXPECT_EQ(endOfPickedMinute(-61), -61);
    const MomentQuestion one = momentQuestion({{1, kJune30, 5}}, 0);
    EXPECT_EQ(one.initial, kJune30);
    EXPECT_EQ(one.range, "Recorded from 2026-06-30 02:00 to 2026-06-30 02:00 (1 recording).");
}

// "Back to now", from the menu or the banner's button: the live database,
// the title and the menus as at the start, the history closed.
TEST_F(AsOf, BackToNowShowsTheLiveDatabaseAgain) {
    for (bool button : {false, true}) {
        SCOPED_TRACE(button ? "banner's button" : "menu");
        start();
        showAsOf(kJune30);
        ASSERT_TRUE(view_.bannerShown);
        const int before = spy_.userListQueries;
        if (button) {
            logic_->cmdBackToNow_Click();
        } else {
            logic_->mnuBackToNow_Click();
        }
        EXPECT_EQ(spy_.userListQueries, before + 1);
        EXPECT_EQ(view_.entries, kLiveUsers);
        EXPECT_EQ(view_.texts[MainControl::window], "Torvane");
        EXPECT_EQ(view_.texts[MainControl::lblAsOf], "");
        EXPECT_FALSE(view_.bannerShown);
        EXPECT_TRUE(view_.disabled[MainControl::mnuBackToNow]);
        EXPECT_FALSE(logic_->shownRecording().has_value());
        EXPECT_EQ(histories_.sourcesAlive, 0);
        // Again: nothing to go back from.
        logic_->mnuBackToNow_Click();
        EXPECT_EQ(spy_.userListQueries, before + 1);
        logic_.reset();
    }
}

// Cancel in the picker, a history that cannot be read or holds nothing yet:
// the window stays as it was, the two failures said.
TEST_F(AsOf, CancelOrAnUnreadableHistoryLeavesTheWindowAsItWas) {
    start();
    showAsOf(kJuly1);
    const Strings shown = view_.entries;
    view_.log.clear();

    view_.pickedMoment.reset();
    logic_->mnuAsOf_Click();
    EXPECT_EQ(view_.log, Strings{"askMoment"});
    EXPECT_EQ(logic_->shownRecording()->takenAt, kJuly1);

    histories_.openFailure = "The file is not a history.";
    showAsOf(kJune30);
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0].name, "historyUnreadable");
    EXPECT_EQ(view_.messages[0].text,
              std::string("The history ") + kHistoryPath + " could not be read.");
    EXPECT_EQ(view_.messages[0].detail, "The file is not a history.");
    histories_.openFailure.clear();

    histories_.asOfFailure = "disk I/O error";
    showAsOf(kJune30);
    ASSERT_EQ(view_.messages.size(), 2u);
    EXPECT_EQ(view_.messages[1].detail, "disk I/O error");
    histories_.asOfFailure.clear();

    EXPECT_EQ(view_.entries, shown);
    EXPECT_EQ(logic_->shownRecording()->takenAt, kJuly1);
    EXPECT_TRUE(view_.bannerShown);
    EXPECT_FALSE(view_.ended);

    logic_->mnuBackToNow_Click();
    histories_.addEmpty("/srv/torvane/new.torvane-history");
    view_.inDialog = [](config& cfg) { cfg.setHistoryFile("/srv/torvane/new.torvane-history"); };
    logic_->mnuConfigure_Click();
    showAsOf(kJune30);
    ASSERT_EQ(view_.messages.size(), 3u);
    EXPECT_EQ(view_.messages[2].name, "historyEmpty");
    EXPECT_FALSE(logic_->shownRecording().has_value());
}

// The settings may name another database or history, or none: after the
// dialog the window shows the live database, and the command follows the
// history setting.
TEST_F(AsOf, ConfigurationReturnsToTheLiveDatabase) {
    start();
    showAsOf(kJune30);
    view_.inDialog = [](config& cfg) { cfg.setHistoryFile(""); };
    logic_->mnuConfigure_Click();
    EXPECT_FALSE(logic_->shownRecording().has_value());
    EXPECT_FALSE(view_.bannerShown);
    EXPECT_EQ(view_.entries, kLiveUsers);
    EXPECT_EQ(view_.texts[MainControl::window], "Torvane");
    EXPECT_TRUE(view_.disabled[MainControl::mnuAsOf]);
    EXPECT_EQ(view_.statusTexts[MainControl::mnuAsOf], kAsOfNoHistoryStatus);
    EXPECT_EQ(histories_.sourcesAlive, 0);

    view_.inDialog = [](config& cfg) { cfg.setHistoryFile(kHistoryPath); };
    logic_->mnuConfigure_Click();
    EXPECT_FALSE(view_.disabled[MainControl::mnuAsOf]);
}

// The export copies the grid as it shows the recording.
TEST_F(AsOf, TheExportTakesTheRecordingsGrid) {
    start();
    showAsOf(kJune30);
    choose("Smith Ann : (4)");
    calls_.calls.clear();
    logic_->mnuExcel_Click();
    bool keyDeals = false;
    for (const std::string& call : calls_.calls)
        keyDeals = keyDeals || call.find("BSTR Key Deals") != std::string::npos;
    EXPECT_TRUE(keyDeals);
    EXPECT_FALSE(view_.ended);
}

// The review runs on the recording's connection and is told which it is;
// the review library's page says it beside the time.
TEST_F(AsOf, TheReviewIsOfTheRecordingAndSaysSo) {
    start();
    const fs::path folder =
        fs::temp_directory_path() / ("torvane-as-of-review-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    view_.savePath = (folder / "review.html").string();
    logic_->mnuAccessReview_Click();
    EXPECT_EQ(writer_.asOf, "");
    EXPECT_EQ(writer_.conn, spy_.last);

    showAsOf(kJune30);
    logic_->mnuAccessReview_Click();
    EXPECT_EQ(writer_.asOf, "as recorded 2026-06-30 02:00; next recording 2026-07-01 02:00");
    EXPECT_NE(writer_.conn, spy_.last);
    EXPECT_NE(writer_.conn, nullptr);
    logic_.reset();

    ReviewFileWriter real;
    MainWindowServices s = services();
    s.reviewWriter = &real;
    logic_ = std::make_unique<MainWindowLogic>(view_, s);
    ASSERT_TRUE(logic_->load());
    showAsOf(kJune30);
    view_.savePath = (folder / "as-of.html").string();
    logic_->mnuAccessReview_Click();
    const std::string page = readFile(view_.savePath);
    EXPECT_NE(page.find("<dt>As of</dt><dd id=\"run-as-of\">as recorded 2026-06-30 02:00; next "
                        "recording 2026-07-01 02:00</dd>"),
              std::string::npos);
    // The page lists the groups as they were named then.
    EXPECT_NE(page.find("Key Deals"), std::string::npos);
    EXPECT_EQ(page.find("Big Deals"), std::string::npos);
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// While the banner is shown the resize rule runs on the height below it.
TEST_F(AsOf, TheBannersStripIsLeftOutOfTheResizeRule) {
    start();
    logic_->Form_Resize(11520, 12600);
    const MainWindowLayout live = *view_.layout;
    showAsOf(kJune30);
    logic_->Form_Resize(11520, 12600);
    EXPECT_FLOAT_EQ(view_.layout->fraMainHeight, live.fraMainHeight - kAsOfBannerTwips);
    EXPECT_FLOAT_EQ(view_.layout->flxGroupsHeight, live.flxGroupsHeight - kAsOfBannerTwips);
    EXPECT_FALSE(view_.layout->windowResized);
    // A window too low springs back with room for the strip.
    logic_->Form_Resize(11520, 2000);
    EXPECT_TRUE(view_.layout->windowResized);
    EXPECT_FLOAT_EQ(view_.layout->windowHeight, kRestoredWindowHeight + kAsOfBannerTwips);
}

}  // namespace
}  // namespace torvane
