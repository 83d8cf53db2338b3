// Tools, "As of…" over the program's own history file, as each program's main
// wires it: two recordings of small databases, then the window's statements
// as of each, and a file that is not a history refused with the window left
// as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "database/sqlite_script.h"
#include "history/history_file.h"
#include "mainwindow/main_window_logic.h"
#include "mainwindow/review_file_writer.h"
#include "tests/mainwindow/recording_view.h"
#include "tests/settings/registry_home.h"

namespace torvane {
namespace {

using namespace torvane::testing;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// 2026-06-30 02:00 and 2026-07-01 02:00 UTC.
constexpr int64_t kJune30 = 1782784800;
// One day, 86400 seconds, after kJune30.
constexpr int64_t kJuly1 = 1782871200;

// Gives an empty string when the file cannot be opened, so a page that was never written fails the
// searches for text it must hold.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string openString(const std::string& path) {
    return "Provider=sqloledb;Data Source=sqlite:" + path;
}

// SetUp builds two databases and records both into one history file. A test then calls start()
// with the file to name as the history, picks a moment through the view and reads the window's
// state back from it.
class AsOfHistoryFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The expected titles and ranges are written in UTC while recordings are told in local
        // time; tzset makes the new zone take effect.
        setenv("TZ", "UTC", 1);
        tzset();
        useFreshRegistryHome();
        // The process id keeps test processes running side by side out of each other's folder.
        folder_ = fs::temp_directory_path() / ("torvane-as-of-file-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        live_ = (folder_ / "live.sqlite").string();
        then_ = (folder_ / "then.sqlite").string();
        history_ = (folder_ / "crm.torvane-history").string();
        const std::string script = readFile(WINDOW_FIXTURE_SQL);
        buildSqliteDatabaseFromScript(script, live_);
        std::string renamed = script;
        // 11 is the length of 'Big Deals' with its quotes, 9 + 2. Only the first occurrence
        // changes, and if the fixture no longer has it, replace throws on the npos position and
        // the test stops here.
        renamed.replace(renamed.find("'Big Deals'"), 11, "'Key Deals'");
        buildSqliteDatabaseFromScript(renamed, then_);

        // Both recordings carry the live database's origin, though the earlier one is read from
        // then_: they stand for one database on two days.
        const history::HistoryOrigin origin{"sqlite:" + live_, ""};
        auto file = history::HistoryFile::openForRecording(history_);
        for (const auto& [database, takenAt] :
             {std::pair{then_, kJune30}, std::pair{live_, kJuly1}}) {
            auto conn = createConnection();
            conn->Open(openString(database), "", "", -1);
            file->record(*conn, origin, takenAt);
        }

        deleteSettings();
        storeText(kSettingsKeyPath, "server", "sqlite:" + live_);
    }
    // The logic goes first, as it works on the view and may still have a history from the folder
    // open. With an error code, remove_all reports a failure instead of throwing.
    void TearDown() override {
        logic_.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    // The setting is stored before load() so that the window starts with its history already
    // named.
    void start(const std::string& historyFile) {
        storeText(kSettingsKeyPath, kHistoryFileValue, historyFile);
        MainWindowServices s;
        s.makeSpreadsheetApp = [] { return DispatchRef{}; };
        s.reviewWriter = &writer_;
        s.openHistory = [](const std::string& path) {
            return std::unique_ptr<history::HistorySource>(
                history::HistoryFile::openForReading(path));
        };
        logic_ = std::make_unique<MainWindowLogic>(view_, s);
        ASSERT_TRUE(logic_->load());
    }

    // Selects the entry as a click in the user list would, then reads column 1 of the grid below
    // its fixed rows.
    Strings groupsOf(const std::string& entry) {
        for (size_t i = 0; i < view_.entries.size(); ++i)
            if (view_.entries[i] == entry) view_.current = static_cast<int>(i);
        logic_->lstUsers_Click();
        Strings out;
        const GridData& g = logic_->flxGroups();
        for (int r = g.FixedRows(); r < g.Rows(); ++r) out.push_back(g.TextMatrix(r, 1));
        return out;
    }

    fs::path folder_;
    std::string live_, then_, history_;
    ReviewFileWriter writer_;
    RecordingView view_;
    // Declared last, so destroyed before the view and the writer it points to.
    std::unique_ptr<MainWindowLogic> logic_;
};

TEST_F(AsOfHistoryFile, EachRecordingShowsTheTablesAsTheyStood) {
    start(history_);
    EXPECT_FALSE(view_.disabled[MainControl::mnuAsOf]);
    // 03:00 lies between the two recordings, so the one in force is the earlier, of 02:00.
    view_.pickedMoment = kJune30 + 3600;
    logic_->mnuAsOf_Click();
    ASSERT_EQ(view_.momentQuestions.size(), 1u);
    EXPECT_EQ(view_.momentQuestions[0].range,
              "Recorded from 2026-06-30 02:00 to 2026-07-01 02:00 (2 recordings).");
    ASSERT_TRUE(logic_->shownRecording().has_value());
    EXPECT_EQ(logic_->shownRecording()->takenAt, kJune30);
    EXPECT_EQ(view_.texts[MainControl::window],
              "Torvane - as recorded 2026-06-30 02:00 (read-only)");
    EXPECT_EQ(groupsOf("Smith Ann : (4)"),
              (Strings{"All Accounts", "Smith Accounts", "All Contacts", "Key Deals"}));
    // The access review of that recording, through the review library.
    view_.savePath = (folder_ / "review.html").string();
    logic_->mnuAccessReview_Click();
    const std::string page = readFile(view_.savePath);
    EXPECT_NE(page.find("<dd id=\"run-as-of\">as recorded 2026-06-30 02:00; next recording "
                        "2026-07-01 02:00</dd>"),
              std::string::npos);
    // Finding the old name and not the new one shows the review read the recording, not the live
    // database.
    EXPECT_NE(page.find("Key Deals"), std::string::npos);
    EXPECT_EQ(page.find("Big Deals"), std::string::npos);

    // A moment equal to a recording's own time picks that recording, not the one before it.
    view_.pickedMoment = kJuly1;
    logic_->mnuAsOf_Click();
    EXPECT_EQ(logic_->shownRecording()->takenAt, kJuly1);
    EXPECT_EQ(groupsOf("Smith Ann : (4)"),
              (Strings{"All Accounts", "Smith Accounts", "All Contacts", "Big Deals"}));
    EXPECT_TRUE(view_.messages.empty());
}

// The CRM database named as the history: refused, said, the window as it was.
TEST_F(AsOfHistoryFile, AFileThatIsNotAHistoryIsSaid) {
    // A sound SQLite file that exists, so what is refused is its content.
    start(live_);
    view_.pickedMoment = kJune30;
    logic_->mnuAsOf_Click();
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0].name, "historyUnreadable");
    EXPECT_FALSE(view_.messages[0].detail.empty());
    // The history is opened before the picker is shown, so a refused file asks for no moment.
    EXPECT_TRUE(view_.momentQuestions.empty());
    EXPECT_FALSE(logic_->shownRecording().has_value());
    EXPECT_EQ(view_.texts[MainControl::window], "Torvane");
}

}  // namespace
}  // namespace torvane
