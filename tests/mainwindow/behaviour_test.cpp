// The main window's behaviour against a recording view: no toolkit, the real
// settings store (a private one), the real embedded engine on a small
// database, and the queries counted or failed by a spy connection. A front
// end forwards each event to the handler of the same name; these tests call
// the handlers as it would, after setting what the user changed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "database/sqlite_script.h"
#include "mainwindow/main_window_logic.h"
#include "mainwindow/review_file_writer.h"
#include "tests/mainwindow/fake_review_writer.h"
#include "tests/spreadsheet/recording_dispatch.h"
#include "tests/mainwindow/recording_view.h"
#include "tests/mainwindow/spy_connection.h"
#include "tests/settings/registry_home.h"

namespace torvane {
namespace {

using namespace torvane::testing;
using Strings = std::vector<std::string>;

// The list right after start-up, with no name filter and the type boxes as they first stand. Tests
// compare it whole, so the order counts: "Everybody" at index 0 without a number, then the users
// by last name. The number in brackets is how many groups choosing the entry shows, e.g. four rows
// for "Smith Ann : (4)".
const Strings kAllUsers = {"Everybody",         "Anderson Smith : (2)", "Baker Rita : (2)",
                           "Johnson Pat : (2)", "Jones Ann : (3)",      "O'Brien Sean : (2)",
                           "Smith Ann : (4)",   "Van Dyke Ann : (2)"};

// The type boxes that the noBoxTicked case unticks one after the other; with all of them off the
// list keeps just "Everybody".
const MainControl kTypeBoxes[] = {MainControl::chkNetwork,    MainControl::chkRemote,
                                  MainControl::chkConcurrent, MainControl::chkTemplate,
                                  MainControl::chkWebViewer,  MainControl::chkWebOnly,
                                  MainControl::chkRetired};

// Gives the first match, so it cannot tell two equal entries apart. The -1 for an absent entry is
// also the value the view's current index has when nothing is chosen.
int indexOf(const Strings& list, const std::string& entry) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == entry) return static_cast<int>(i);
    return -1;
}

// Each test gets its own view, spy, call log and window logic, while the database file is shared
// by the whole suite. A test sets the state the user would have changed on view_, calls a handler
// on logic_, and then reads view_, spy_ or the grid to see what happened.
class Behaviour : public ::testing::Test {
  protected:
    // Runs once per suite, and each parameterized fixture derived from this one is a suite of its
    // own, so the database is built again for each and removed after it. The process id in the
    // file name keeps test processes running side by side from sharing a file.
    static void SetUpTestSuite() {
        useFreshRegistryHome();
        database_ =
            new std::string((std::filesystem::temp_directory_path() /
                             ("torvane-behaviour-" + std::to_string(::getpid()) + ".sqlite"))
                                .string());
        std::ifstream in(WINDOW_FIXTURE_SQL);
        std::stringstream script;
        script << in.rdbuf();
        buildSqliteDatabaseFromScript(script.str(), *database_);
    }
    static void TearDownTestSuite() {
        std::filesystem::remove(*database_);
        delete database_;
    }

    // Settings outlive a window, so they are wiped before each test and only the server is put
    // back. Without this, a server stored by one test, such as the awkward-names database, would
    // be what the next test starts on.
    void SetUp() override {
        deleteSettings();
        storeText(kSettingsKeyPath, "server", goodServer());
    }

    static std::string goodServer() { return "sqlite:" + *database_; }

    // Builds what the window is given from outside. The factories capture this and run later, when
    // the logic calls them, so they use the fixture's spy and call log as these stand then. Each
    // connection is a real one wrapped by the spy, which is how queries are counted, failed or
    // timed out.
    MainWindowServices services(bool withSpreadsheet = false) {
        MainWindowServices s;
        s.makeConnection = [this] {
            return std::make_unique<SpyConnection>(createConnection(), spy_);
        };
        if (withSpreadsheet) {
            s.makeSpreadsheetApp = [this] {
                // The application's release is noted in the same list as the connection's, so that
                // one comparison can check the order of the two.
                calls_.onAppReleased = [this] { spy_.released.push_back("xlApp"); };
                return makeRecordingApp(calls_);
            };
        } else {
            // An empty reference stands for a machine without a spreadsheet: start-up takes it as
            // a failed creation and turns the export off.
            s.makeSpreadsheetApp = [] { return DispatchRef{}; };
        }
        s.reviewWriter = &writer_;
        return s;
    }

    // Starts the window on the stored settings; the start-up must succeed.
    void start(bool withSpreadsheet = false) {
        logic_ = std::make_unique<MainWindowLogic>(view_, services(withSpreadsheet));
        ASSERT_TRUE(logic_->load());
        // Drops the lines written during start-up, so a test's expected log begins with its own
        // first action. Only the log is cleared; the entries, texts and captions that start-up set
        // remain.
        view_.log.clear();
    }

    // Reads one column of the main grid from the first data row down, leaving the heading out.
    // Column 0 is the family, 1 the group's name, 3 the date as shown and 4 the zero-width key
    // that the date sorts by.
    Strings gridColumn(int col) const {
        Strings out;
        const GridData& g = logic_->flxGroups();
        for (int r = g.FixedRows(); r < g.Rows(); ++r) out.push_back(g.TextMatrix(r, col));
        return out;
    }

    // Picks by the full text of the entry, count included, so a wrong count fails here and not
    // later. The index has to be set before the handler runs, because the handler takes the choice
    // from the view; in the full list "Smith Ann : (4)" is index 6.
    void choose(const std::string& entry) {
        view_.current = indexOf(view_.entries, entry);
        ASSERT_GE(view_.current, 0) << entry;
        logic_->lstUsers_Click();
    }

    // The user changes the filter text; the timer fires.
    void typeFilter(const std::string& text) {
        view_.texts[MainControl::txtUsernameFilter] = text;
        logic_->txtUsernameFilter_Change();
        // False means that no timer was pending, so this also checks that the change armed one.
        ASSERT_TRUE(view_.fireTimer(*logic_));
    }

    static std::string* database_;
    FakeReviewWriter writer_;
    ConnectionSpy spy_;
    CallLog calls_;
    RecordingView view_;
    // Declared last so that it is destroyed first: the logic was given the view, the writer and
    // factories that use the spy and the call log, and its teardown still reports releases to
    // them.
    std::unique_ptr<MainWindowLogic> logic_;
};

std::string* Behaviour::database_ = nullptr;

TEST_F(Behaviour, StartUpFillsTheListUnderTheProgressWindowThenShowsEverybody) {
    logic_ = std::make_unique<MainWindowLogic>(view_, services());
    bool progressDuringQueries = true;
    int queries = 0;
    // The hook is set before load() so that it sees the very first query. The flag is combined
    // over all the queries, so a single one made without the progress window turns it false for
    // good.
    spy_.onExecute = [&] {
        ++queries;
        progressDuringQueries = progressDuringQueries && view_.progressShown;
        EXPECT_EQ(view_.pointer, MousePointer::hourglass);
    };
    ASSERT_TRUE(logic_->load());
    EXPECT_EQ(queries, 3);  // the user list, then groups and counts for Everybody
    EXPECT_TRUE(progressDuringQueries);
    EXPECT_FALSE(view_.progressShown);
    EXPECT_EQ(view_.dialogs, 0);
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_EQ(view_.entries, kAllUsers);
    // Everybody's groups are on show although no entry is selected: start-up loads them without
    // choosing a row in the list.
    EXPECT_EQ(view_.current, -1);
    EXPECT_EQ(view_.pointer, MousePointer::normal);
    // The export is off for the run: no spreadsheet application here.
    EXPECT_TRUE(view_.disabled[MainControl::mnuExcel]);
    EXPECT_TRUE(view_.disabled[MainControl::cmdExportToExcel]);
    EXPECT_EQ(view_.logged("progress"), (Strings{"progress show", "progress close"}));
    // The window paints before the first query, and the list is set before the grid.
    const Strings order = {view_.log[0], view_.log[1], view_.log[2], view_.log[3], view_.log[4]};
    EXPECT_EQ(order, (Strings{"disable mnuExcel", "disable cmdExportToExcel", "progress show",
                              "doEvents", "pointer 11"}));
    EXPECT_EQ(view_.texts[MainControl::fraResults], "Results for: Everybody");
    EXPECT_EQ(view_.texts[MainControl::lblCountAccount], "Account groups: 1");
    EXPECT_EQ(view_.texts[MainControl::lblCountContact], "Contact groups: 1");
    EXPECT_EQ(view_.texts[MainControl::lblCountOpportunity], "Opportunity groups: 0");
    // These are the groups every user sees, one account and one contact group, in agreement with
    // the counts 1, 1 and 0 above.
    EXPECT_EQ(gridColumn(1), (Strings{"All Accounts", "All Contacts"}));
    EXPECT_EQ(view_.logged("grid"), Strings{"grid reloaded"});
    const GridData& g = logic_->flxGroups();
    EXPECT_EQ(g.TextMatrix(0, 0), "Family");
    EXPECT_EQ(g.TextMatrix(0, 3), "Plugin Created");
    // Column 4 has width 0: it is there for sorting and the user does not see it. That is also why
    // it has no alignment in the map below.
    EXPECT_EQ(view_.colWidths,
              (std::map<int, int>{{0, 2000}, {1, 2000}, {2, 2000}, {3, 2000}, {4, 0}}));
    EXPECT_EQ(view_.colAlignments, (std::map<int, int>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
}

TEST_F(Behaviour, StartUpWhereTheUserGivesUpUnloadsWithoutProgressOrReport) {
    // Far more failures than the start-up makes attempts, so every open fails and only the user's
    // answer ends it.
    spy_.opensToFail = 1000;
    view_.answers = {MessageAnswer::cancel};
    logic_ = std::make_unique<MainWindowLogic>(view_, services());
    // Giving up is an ordinary outcome: load() returns false and the window unloads. It is not
    // reported as a run-time error, so ended stays false, and the progress window does not appear
    // because no connection was ever made.
    EXPECT_FALSE(logic_->load());
    EXPECT_TRUE(view_.unloaded);
    EXPECT_FALSE(view_.ended);
    EXPECT_EQ(view_.dialogs, 1);
    EXPECT_TRUE(view_.logged("progress").empty());
    ASSERT_EQ(view_.messages.size(), 1u);
    const Message& m = view_.messages[0];
    EXPECT_EQ(m.name, "checkConfiguration");
    EXPECT_EQ(m.title, "Error");
    EXPECT_EQ(m.buttons, MessageButtons::okCancel);
    EXPECT_EQ(m.icon, MessageIcon::none);
    // Finding the prefix at position 0 is a "starts with" test. The beginning and the closing
    // question are fixed; the words between them are left open, as they may carry the failure's
    // own text.
    EXPECT_EQ(m.text.rfind("Database connection failed.\r\n", 0), 0u);
    EXPECT_NE(m.text.find("\r\nCheck configuration? (Cancel will exit)"), std::string::npos);
}

TEST_F(Behaviour, StartUpFixedInTheDialogFillsTheList) {
    // The one failure is used up by the start-up's own attempt. That brings up the dialog, whose
    // attempt then succeeds, so there is one dialog and no question.
    spy_.opensToFail = 1;
    view_.answers = {MessageAnswer::ok};  // not asked: the dialog's attempt succeeds
    logic_ = std::make_unique<MainWindowLogic>(view_, services());
    ASSERT_TRUE(logic_->load());
    EXPECT_EQ(view_.dialogs, 1);
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_EQ(view_.entries, kAllUsers);
}

TEST_F(Behaviour, StartUpPassesOtherErrorsOnUnchangedWithTheProgressWindowGone) {
    // The error comes from the first query, when the progress window is already up and the pointer
    // is an hourglass, so both have to be undone while the error passes through. Unlike the event
    // handlers, load() hands the error to its caller and shows no message.
    spy_.onExecute = [] { throw networkFailure(); };
    logic_ = std::make_unique<MainWindowLogic>(view_, services());
    try {
        logic_->load();
        FAIL() << "no error";
    } catch (const RaisedError& e) {
        EXPECT_TRUE(sameError(e, networkFailure()));
    }
    EXPECT_FALSE(view_.progressShown);
    EXPECT_EQ(view_.pointer, MousePointer::normal);
    EXPECT_FALSE(view_.unloaded);
    EXPECT_TRUE(view_.messages.empty());  // main's own trap reports it
}

// Each change of a filter drops the pending tick and arms the timer anew with
// its own delay: 600 ms for a type box, 300 for the name box. Only the tick
// reloads, once per burst.
TEST_F(Behaviour, FilterChangesArmTheTimerAndOnlyTheTickReloads) {
    start();
    const int before = spy_.userListQueries;
    // The view's state changes before the handler is called, as a toolkit would do it; the handler
    // carries no argument and the reload reads the boxes and the text itself.
    view_.ticked[MainControl::chkRetired] = false;
    logic_->userTypeBox_Click();
    EXPECT_EQ(view_.timer, 600);
    view_.texts[MainControl::txtUsernameFilter] = "b";
    logic_->txtUsernameFilter_Change();
    EXPECT_EQ(view_.timer, 300);  // the last change decides
    view_.texts[MainControl::txtUsernameFilter] = "ba";
    logic_->txtUsernameFilter_Change();
    // Every change leaves a stop followed by a start, so at most one timer is pending. Were the
    // old one not stopped, the 600 ms tick of the box would still be running beside the 300 ms
    // one.
    EXPECT_EQ(view_.log, (Strings{"timer stop", "timer start 600", "timer stop", "timer start 300",
                                  "timer stop", "timer start 300"}));
    EXPECT_EQ(spy_.userListQueries, before);

    ASSERT_TRUE(view_.fireTimer(*logic_));
    EXPECT_EQ(spy_.userListQueries, before + 1);
    // Both changes of the burst take part in the one reload: "ba" alone would leave Baker in the
    // list, and the unticked box takes him out.
    EXPECT_EQ(view_.entries, Strings{"Everybody"});  // Baker is retired
    // A tick that was already queued when the timer went is not a tick of a
    // pending timer: it reloads nothing.
    logic_->filterTimer_Timer();
    EXPECT_EQ(spy_.userListQueries, before + 1);
}

// One filter and the list it must give. The name becomes part of the test's name, so it has to be
// letters, digits or underscores and different for each case.
struct FilterCase {
    const char* name;
    std::string filter;
    bool allBoxes;
    Strings expected;
};

// GoogleTest finds this overload through the argument's namespace and uses it to name the case in
// its output, where it would otherwise dump the bytes of the struct.
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class Filters : public Behaviour, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(Filters, NarrowTheList) {
    const FilterCase& c = GetParam();
    start();
    // Seven clicks and one tick: each click arms the timer anew, and the single reload sees all
    // the boxes unticked.
    if (!c.allBoxes) {
        for (MainControl box : kTypeBoxes) {
            view_.ticked[box] = false;
            logic_->userTypeBox_Click();
        }
        ASSERT_TRUE(view_.fireTimer(*logic_));
    }
    // An empty filter is the state after start-up, so there is no change to type and no tick to
    // wait for.
    if (!c.filter.empty()) typeFilter(c.filter);
    EXPECT_EQ(view_.entries, c.expected);
    EXPECT_EQ(view_.current, -1);
    EXPECT_EQ(view_.texts[MainControl::fraResults], "Results for: Everybody");
}

// A blank parts the filter into words and is not matched as a character. "an sm" finds both
// Anderson Smith and Smith Ann, whichever name comes first, but not Jones Ann, who has no "sm".
// For the same reason "van dyke" finds nobody although "van" does. Blanks alone filter nothing, an
// apostrophe is taken literally, and a percent sign keeps its LIKE meaning, so "%son" reaches the
// end of Anderson and Johnson.
INSTANTIATE_TEST_SUITE_P(
    Behaviour, Filters,
    ::testing::Values(
        FilterCase{"noBoxTicked", "", false, {"Everybody"}},
        FilterCase{"anSm", "an sm", true, {"Everybody", "Anderson Smith : (2)", "Smith Ann : (4)"}},
        FilterCase{"blanksOnly", "   ", true, kAllUsers},
        FilterCase{"apostrophe", "O'B", true, {"Everybody", "O'Brien Sean : (2)"}},
        FilterCase{
            "percent", "%son", true, {"Everybody", "Anderson Smith : (2)", "Johnson Pat : (2)"}},
        FilterCase{"van", "van", true, {"Everybody", "Van Dyke Ann : (2)"}},
        FilterCase{"vanDyke", "van dyke", true, {"Everybody"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Behaviour, PickingAUserShowsTheirGroupsUnderTheHourglass) {
    start();
    std::vector<MousePointer> pointers;
    // One pointer is recorded per query, so comparing with a vector of three checks both how many
    // queries the click made and that the hourglass was up for each.
    spy_.onExecute = [&] { pointers.push_back(view_.pointer); };
    choose("Smith Ann : (4)");
    // groups, counts and usercode, each under the hourglass, and the pointer back after.
    EXPECT_EQ(pointers, std::vector<MousePointer>(3, MousePointer::hourglass));
    EXPECT_EQ(view_.pointer, MousePointer::normal);
    // The caption carries the usercode, fetched by the third query, and not the name from the list
    // entry.
    EXPECT_EQ(view_.texts[MainControl::fraResults], "Results for: ASMITH");
    EXPECT_EQ(gridColumn(0), (Strings{"Account", "Account", "Contact", "Opportunity"}));
    EXPECT_EQ(gridColumn(1),
              (Strings{"All Accounts", "Smith Accounts", "All Contacts", "Big Deals"}));
    EXPECT_EQ(gridColumn(2), (Strings{"Admin", "asmith", "Admin", "asmith"}));
    // The date as the platform writes it: the time only when it is not midnight.
    EXPECT_EQ(gridColumn(3),
              (Strings{"05/02/2004 14:03:09", "01/06/2003", "", "31/12/2004 23:59:59"}));
    // The key is the year, the day of the year in three digits and the time in six, so keys of
    // dated rows are equally long and sort by date. 05/02/2004 14:03:09 is day 31 + 5 = 36 and
    // gives 2004 036 140309; 31/12/2004 is day 366 of a leap year. A group without a date gets
    // "0", which sorts before all of these.
    EXPECT_EQ(gridColumn(4), (Strings{"2004036140309", "2003152000000", "0", "2004366235959"}));
    EXPECT_EQ(view_.texts[MainControl::lblCountAccount], "Account groups: 2");
    EXPECT_EQ(view_.texts[MainControl::lblCountContact], "Contact groups: 1");
    EXPECT_EQ(view_.texts[MainControl::lblCountOpportunity], "Opportunity groups: 1");
    EXPECT_EQ(view_.logged("grid"), Strings{"grid reloaded"});

    // "Everybody" again: no usercode query.
    const int userCodeQueries = spy_.userCodeQueries;
    choose("Everybody");
    EXPECT_EQ(spy_.userCodeQueries, userCodeQueries);
    EXPECT_EQ(view_.texts[MainControl::fraResults], "Results for: Everybody");
    EXPECT_EQ(gridColumn(1), (Strings{"All Accounts", "All Contacts"}));
}

// Whatever the names hold (NULL or empty, blanks, apostrophes, LIKE's own
// characters, two users of one name), choosing an entry shows as many groups
// as the entry counts, and a usercode in the caption.
TEST_F(Behaviour, EveryEntryShowsAsManyGroupsAsItCounts) {
    const std::string awkward = *database_ + ".awkward";
    std::ifstream in(AWKWARD_NAMES_SQL);
    std::stringstream script;
    script << in.rdbuf();
    buildSqliteDatabaseFromScript(script.str(), awkward);
    // Has to be stored before start(), which connects to whatever server the settings name at that
    // moment.
    storeText(kSettingsKeyPath, "server", "sqlite:" + awkward);
    start();
    // Guards the loop below, which would pass without checking anything if the list were empty or
    // held "Everybody" alone.
    ASSERT_GT(view_.entries.size(), 10u);
    // Begins at 1 because "Everybody" at index 0 carries no count.
    for (size_t row = 1; row < view_.entries.size(); ++row) {
        const std::string entry = view_.entries[row];
        // Chosen by row and not through choose(): where two users share one name their entries can
        // be equal, and a search by text would pick the first of them twice.
        view_.current = static_cast<int>(row);
        logic_->lstUsers_Click();
        // Searches from the end, since the name itself may hold the same characters. The separator
        // is four characters long, so for "Smith Ann : (4)" the rest is "4)", and stoi stops at
        // the bracket and gives 4.
        const size_t open = entry.rfind(" : (");
        ASSERT_NE(open, std::string::npos) << entry;
        const int count = std::stoi(entry.substr(open + 4));
        // Rows() counts the heading too, hence the 1 taken off.
        EXPECT_EQ(logic_->flxGroups().Rows() - 1, count) << entry;
        const std::string caption = view_.texts[MainControl::fraResults];
        EXPECT_GT(caption.size(), std::string("Results for: ").size()) << entry;
    }
    // The window and its connection go first, so that the database file is no longer in use when
    // it is removed.
    logic_.reset();
    std::filesystem::remove(awkward);
}

TEST_F(Behaviour, AUserWhoseUsercodeIsGoneLeavesTheCaptionBare) {
    start();
    spy_.userCodesGone = true;
    choose("Smith Ann : (4)");
    // The query is still made, once; that it finds no usercode is not an error, and the caption
    // does not fall back on the name or keep the previous text.
    EXPECT_EQ(spy_.userCodeQueries, 1);
    EXPECT_EQ(view_.texts[MainControl::fraResults], "Results for: ");
}

TEST_F(Behaviour, FamilyBoxesNarrowTheGridButNotTheCounts) {
    start();
    choose("Smith Ann : (4)");
    view_.ticked[MainControl::chkContact] = false;
    logic_->familyBox_Click();
    EXPECT_EQ(gridColumn(1), (Strings{"All Accounts", "Smith Accounts", "Big Deals"}));
    // The counts come from a query of their own and not from the rows of the grid, so they go on
    // describing everything the user can see while a family is hidden.
    EXPECT_EQ(view_.texts[MainControl::lblCountContact], "Contact groups: 1");
    EXPECT_EQ(view_.texts[MainControl::fraResults], "Results for: ASMITH");
    view_.ticked[MainControl::chkAccount] = false;
    view_.ticked[MainControl::chkOpportunity] = false;
    logic_->familyBox_Click();
    // With all three families off, the heading is the one row left. The grid is not emptied to
    // zero rows, so header clicks and exports still have their column names.
    EXPECT_EQ(logic_->flxGroups().Rows(), 1);
    EXPECT_EQ(logic_->flxGroups().TextMatrix(0, 1), "Plugin Name");
    EXPECT_EQ(view_.texts[MainControl::lblCountAccount], "Account groups: 2");
}

TEST_F(Behaviour, AFamilyBoxWithNoUserChosenShowsEverybody) {
    start();
    view_.ticked[MainControl::chkAccount] = false;
    // After start-up the current index is -1, and the reload treats that like "Everybody": no
    // usercode is looked up and the caption stays the same.
    logic_->familyBox_Click();
    EXPECT_EQ(gridColumn(1), Strings{"All Contacts"});
    EXPECT_EQ(view_.texts[MainControl::fraResults], "Results for: Everybody");
    EXPECT_EQ(spy_.userCodeQueries, 0);
}

TEST_F(Behaviour, HeaderClicksSortAndTheDirectionOutlivesAReload) {
    start();
    choose("Smith Ann : (4)");
    view_.log.clear();
    // Row 0 is the heading. A click on the date column sorts by the hidden key beside it, which is
    // why Col() is 4 afterwards and not 3. The keys put All Contacts first with "0", then the
    // dates of 2003, February 2004 and December 2004.
    logic_->flxGroups_Click(0, 3);  // by the date key, ascending
    EXPECT_EQ(gridColumn(1),
              (Strings{"All Contacts", "Smith Accounts", "All Accounts", "Big Deals"}));
    EXPECT_EQ(logic_->flxGroups().Col(), 4);
    // A second click on the same heading turns the direction round.
    logic_->flxGroups_Click(0, 3);
    EXPECT_EQ(gridColumn(1),
              (Strings{"Big Deals", "All Accounts", "Smith Accounts", "All Contacts"}));
    EXPECT_EQ(view_.log, (Strings{"grid sorted", "grid sorted"}));
    // A data cell, or beside every cell: nothing.
    logic_->flxGroups_Click(1, 1);
    logic_->flxGroups_Click(-1, -1);
    EXPECT_EQ(view_.log.size(), 2u);
    EXPECT_EQ(gridColumn(1),
              (Strings{"Big Deals", "All Accounts", "Smith Accounts", "All Contacts"}));

    logic_->flxGroups_Click(0, 1);
    logic_->flxGroups_Click(0, 1);  // descending by name
    EXPECT_EQ(gridColumn(1),
              (Strings{"Smith Accounts", "Big Deals", "All Contacts", "All Accounts"}));
    choose("Jones Ann : (3)");  // rows in query order; the stored direction stays
    EXPECT_EQ(gridColumn(1), (Strings{"All Accounts", "All Contacts", "Team Contacts"}));
    logic_->flxGroups_Click(0, 1);
    EXPECT_EQ(gridColumn(1), (Strings{"All Accounts", "All Contacts", "Team Contacts"}));
    // Jones's rows were in ascending name order before the click, so the grid alone could not tell
    // a sort from no sort; the stored direction shows that the click turned descending into
    // ascending.
    EXPECT_TRUE(logic_->sortState().sortAscending());
}

TEST_F(Behaviour, ExportWritesTheGridAsShownUnderTheHourglass) {
    start(true);
    EXPECT_FALSE(view_.disabled[MainControl::mnuExcel]);
    EXPECT_FALSE(view_.disabled[MainControl::cmdExportToExcel]);
    choose("Smith Ann : (4)");
    logic_->flxGroups_Click(0, 1);
    logic_->flxGroups_Click(0, 1);  // descending by name
    std::vector<MousePointer> pointers;
    calls_.onCall = [&] { pointers.push_back(view_.pointer); };
    logic_->mnuExcel_Click();
    // The calls made through the menu are kept and the log is cleared, so that the button's export
    // can be compared with them call for call.
    const Strings byMenu = calls_.calls;
    calls_.calls.clear();
    logic_->cmdExportToExcel_Click();
    EXPECT_EQ(calls_.calls, byMenu);
    // Three calls to prepare, one per cell, seven to finish. The cells are five rows, the heading
    // and four groups, by the four visible columns, so 3 + 20 + 7 = 30; the hidden key in column 4
    // is not exported.
    ASSERT_EQ(byMenu.size(), size_t(3 + 5 * 4 + 7));
    EXPECT_EQ(byMenu[3], "Worksheet.Cells put(I2 1, I2 1, BSTR Family)");
    // The sheet counts rows and columns from 1. Past the three preparing calls and the four
    // headings, index 7 is the first cell of the first group and index 8 its name, at row 2,
    // column 2. The name is "Smith Accounts" because the export follows the descending sort on
    // screen.
    EXPECT_EQ(byMenu[3 + 4 + 1], "Worksheet.Cells put(I2 2, I2 2, BSTR Smith Accounts)");
    EXPECT_EQ(byMenu.back(), "xlApp.Visible put(BOOL true)");
    EXPECT_FALSE(pointers.empty());
    for (MousePointer p : pointers) EXPECT_EQ(p, MousePointer::hourglass);
    EXPECT_EQ(view_.pointer, MousePointer::normal);
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_FALSE(view_.ended);
}

struct CreationCase {
    const char* name;
    bool raises;
};

void PrintTo(const CreationCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedSpreadsheet : public Behaviour, public ::testing::WithParamInterface<CreationCase> {};

// A factory that raises, or gives nothing, is a failed creation: the export
// is off for the run, nothing is said, and a command that arrives anyway is
// reported as the object it lacks.
TEST_P(FailedSpreadsheet, DisablesTheExportSilently) {
    MainWindowServices s = services();
    const bool raises = GetParam().raises;
    // The flag is captured by value because the logic calls the factory later. The return type is
    // spelled out since the braces in the last line have no type to deduce from.
    s.makeSpreadsheetApp = [raises]() -> DispatchRef {
        if (raises) throw RaisedError(429, "Torvane", "ActiveX component can't create object");
        return {};
    };
    logic_ = std::make_unique<MainWindowLogic>(view_, s);
    ASSERT_TRUE(logic_->load());
    EXPECT_TRUE(view_.disabled[MainControl::mnuExcel]);
    EXPECT_TRUE(view_.disabled[MainControl::cmdExportToExcel]);
    EXPECT_TRUE(view_.messages.empty());
    // Disabling is done in the view and does not block the handler, so the call goes through,
    // meets the missing object and ends the program with error 91.
    logic_->mnuExcel_Click();
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0].text,
              "Run-time error '91':\n\n" + kObjectVariableNotSet.error().description());
    EXPECT_TRUE(view_.ended);
}

INSTANTIATE_TEST_SUITE_P(Behaviour, FailedSpreadsheet,
                         ::testing::Values(CreationCase{"raises", true},
                                           CreationCase{"givesNothing", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Behaviour, TerminateReleasesTheSpreadsheetThenTheConnection) {
    start(true);
    spy_.released.clear();
    logic_.reset();
    // The order matters and not just the fact: the application is let go before the connection.
    // The count of live objects below shows that no reference to any spreadsheet object is still
    // held.
    EXPECT_EQ(spy_.released, (Strings{"xlApp", "conn"}));
    EXPECT_EQ(calls_.liveObjects, 0);
}

// Configuration drops a pending filter tick, runs the dialog and reloads
// once with the filters as they stand; no entry is chosen afterwards.
TEST_F(Behaviour, ConfigurationDropsThePendingTickAndReloads) {
    start();
    view_.ticked[MainControl::chkRetired] = false;
    logic_->userTypeBox_Click();
    // Selects a user without telling the logic, so that the -1 expected later shows the reload
    // itself clearing the selection.
    view_.current = indexOf(view_.entries, "Smith Ann : (4)");
    const int before = spy_.userListQueries;
    logic_->mnuConfigure_Click();
    EXPECT_EQ(view_.dialogs, 1);
    EXPECT_FALSE(view_.timer.has_value());
    // One reload, not two: the dropped tick adds none. Yet its change is not lost, because the
    // reload reads the boxes as they are now, and the retired Baker is missing from the list
    // below.
    EXPECT_EQ(spy_.userListQueries, before + 1);
    EXPECT_EQ(view_.entries,
              (Strings{"Everybody", "Anderson Smith : (2)", "Johnson Pat : (2)", "Jones Ann : (3)",
                       "O'Brien Sean : (2)", "Smith Ann : (4)", "Van Dyke Ann : (2)"}));
    EXPECT_EQ(view_.current, -1);
    logic_->filterTimer_Timer();  // the dropped tick, had it been queued
    EXPECT_EQ(spy_.userListQueries, before + 1);
    EXPECT_FALSE(view_.unloaded);
    EXPECT_FALSE(view_.ended);
}

TEST_F(Behaviour, ConfigurationGivenUpUnloadsWithoutAReport) {
    start();
    // The hook stands for the user typing into the dialog; the file it names cannot be opened, so
    // the attempt fails and the question comes up.
    view_.inDialog = [](config& cfg) { cfg.setServer("sqlite:/nonexistent/none.sqlite"); };
    view_.answers = {MessageAnswer::cancel};
    logic_->mnuConfigure_Click();
    EXPECT_EQ(view_.logged("message"), Strings{"message checkConfiguration"});
    // As at start-up, giving up unloads the window and is not an error, so ended stays false.
    EXPECT_TRUE(view_.unloaded);
    EXPECT_FALSE(view_.ended);
}

// The handler at the event loop: whatever a handler raises is reported with
// the error as it arrived, the pointer comes back, and the program ends;
// events still arriving afterwards run nothing.
TEST_F(Behaviour, AnErrorInAHandlerIsReportedUnchangedAndEndsTheProgram) {
    start();
    spy_.onExecute = [] { throw networkFailure(); };
    logic_->familyBox_Click();
    ASSERT_EQ(view_.messages.size(), 1u);
    const Message& m = view_.messages[0];
    const RaisedError e = networkFailure();
    EXPECT_EQ(m.name, "runTimeError");
    EXPECT_EQ(m.title, "Torvane");
    EXPECT_EQ(m.text, "Run-time error '" + std::to_string(e.number()) + "':\n\n" + e.description());
    EXPECT_EQ(m.detail, "Source: " + e.source());
    EXPECT_EQ(m.buttons, MessageButtons::ok);
    EXPECT_EQ(m.icon, MessageIcon::critical);
    EXPECT_TRUE(view_.ended);
    EXPECT_EQ(view_.pointer, MousePointer::normal);
    // The end comes last: the message has been shown and the pointer put back before it.
    EXPECT_EQ(view_.log.back(), "end");

    const size_t logged = view_.log.size();
    logic_->lstUsers_Click();
    logic_->userTypeBox_Click();
    logic_->mnuConfigure_Click();
    // Not a single line more: no timer armed by the type box, no dialog from the configuration
    // command and no pointer change. A toolkit can still deliver queued events after the end was
    // asked for.
    EXPECT_EQ(view_.log.size(), logged);
}

TEST_F(Behaviour, AnythingElseAHandlerThrowsIsReportedAsAnInternalError) {
    start();
    // An int is neither the program's own error type nor a std::exception, so this reaches the
    // handler's last resort, which reports number 51.
    spy_.onExecute = [] { throw 42; };
    view_.current = 1;
    logic_->lstUsers_Click();
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0].text.rfind("Run-time error '51':", 0), 0u);
    EXPECT_TRUE(view_.ended);
}

TEST_F(Behaviour, ATimeOutAnsweredYesDoublesTheTimeOutAndRetries) {
    start();
    ASSERT_TRUE(spy_.last);
    // Read before the filter change so that the doubling can be checked against whatever the
    // connection started with.
    const int32_t timeout = spy_.last->CommandTimeout();
    spy_.timeoutsToRaise = 1;
    view_.answers = {MessageAnswer::yes};
    const int before = spy_.userListQueries;
    typeFilter("sm");
    // Two queries: the one that timed out and the retry. The retry keeps the filter, as the list
    // below shows.
    EXPECT_EQ(spy_.userListQueries, before + 2);
    ASSERT_EQ(view_.messages.size(), 1u);
    const Message& m = view_.messages[0];
    EXPECT_EQ(m.name, "timeoutQuestion");
    EXPECT_EQ(m.title, "Error");
    EXPECT_EQ(m.text, "Data request timed out.\nRetry with longer timeout?");
    EXPECT_EQ(m.buttons, MessageButtons::yesNo);
    EXPECT_EQ(m.icon, MessageIcon::none);
    EXPECT_EQ(spy_.last->CommandTimeout(), timeout * 2);
    EXPECT_EQ(view_.entries, (Strings{"Everybody", "Anderson Smith : (2)", "Smith Ann : (4)"}));
    EXPECT_EQ(view_.pointer, MousePointer::normal);
}

TEST_F(Behaviour, ATimeOutAnsweredNoEmptiesTheListAndLeavesTheGroupView) {
    start();
    spy_.timeoutsToRaise = 1;
    view_.answers = {MessageAnswer::no};
    const int groupsBefore = spy_.groupsQueries;
    typeFilter("sm");
    EXPECT_EQ(view_.logged("message"), Strings{"message timeoutQuestion"});
    // Even "Everybody" is gone: answering no leaves the list empty instead of keeping the old
    // entries, which no longer match the filter. The groups are not queried again, and the program
    // goes on.
    EXPECT_TRUE(view_.entries.empty());
    EXPECT_TRUE(logic_->userEntries().empty());
    EXPECT_EQ(spy_.groupsQueries, groupsBefore);
    EXPECT_FALSE(view_.ended);
    EXPECT_EQ(view_.pointer, MousePointer::normal);
}

TEST_F(Behaviour, ATimeOutThatCannotDoubleEndsWithTheOverflowReport) {
    start();
    // 1073741824 is 2 to the power of 30. Doubled it is 2147483648, one more than a signed 32-bit
    // integer holds, so the retry cannot be set up and error 6 is reported instead of a wrapped,
    // negative time-out.
    spy_.last->setCommandTimeout(1073741824);
    spy_.timeoutsToRaise = 1;
    view_.answers = {MessageAnswer::yes};
    typeFilter("x");
    EXPECT_EQ(view_.logged("message"),
              (Strings{"message timeoutQuestion", "message runTimeError"}));
    EXPECT_EQ(view_.messages[1].text.rfind("Run-time error '6':", 0), 0u);
    EXPECT_TRUE(view_.ended);
}

TEST_F(Behaviour, ExitUnloads) {
    start();
    logic_->mnuExit_Click();
    EXPECT_EQ(view_.log, Strings{"unload"});
}

// The grid row of group `name`, or -1.
int rowOf(const GridData& g, const std::string& name) {
    for (int r = g.FixedRows(); r < g.Rows(); ++r)
        if (g.TextMatrix(r, 1) == name) return r;
    return -1;
}

// The same reading as gridColumn(), for any grid; the tests use it on the "who can see" windows.
Strings column(const GridData& g, int col) {
    Strings out;
    for (int r = g.FixedRows(); r < g.Rows(); ++r) out.push_back(g.TextMatrix(r, col));
    return out;
}

// A row's tooltip names the routes of the entry whose groups the grid shows;
// for "Everybody", a group of every user says so. It asks nothing of the
// view: no hourglass over a hovering pointer.
TEST_F(Behaviour, GridRowTooltipsNameTheRoutesOfTheShownEntry) {
    start();
    choose("Smith Ann : (4)");
    // The reference stays good over the later choices: the logic refills the same grid, so rowOf()
    // has to be asked again after each choose(), but g does not.
    const GridData& g = logic_->flxGroups();
    view_.log.clear();
    EXPECT_EQ(logic_->flxGroups_ToolTip(rowOf(g, "All Accounts")), "Visible through: everyone");
    EXPECT_EQ(logic_->flxGroups_ToolTip(rowOf(g, "Smith Accounts")), "Visible through: own");
    // Row 0 is the heading and Rows() is one past the last row; both have no group and so no
    // tooltip.
    EXPECT_EQ(logic_->flxGroups_ToolTip(0), "");
    EXPECT_EQ(logic_->flxGroups_ToolTip(g.Rows()), "");
    EXPECT_TRUE(view_.log.empty());

    choose("Jones Ann : (3)");
    EXPECT_EQ(logic_->flxGroups_ToolTip(rowOf(g, "Team Contacts")),
              "Visible through: team F6UJ9A000001");

    choose("Everybody");
    EXPECT_EQ(logic_->flxGroups_ToolTip(rowOf(g, "All Contacts")), "Visible to every user");
    EXPECT_TRUE(view_.messages.empty());
}

TEST_F(Behaviour, ATooltipBeforeTheStartUpIsEmptyAndItsErrorsEndTheProgram) {
    logic_ = std::make_unique<MainWindowLogic>(view_, services());
    // Nothing has been loaded yet, so there is neither a shown entry nor a connection to ask.
    EXPECT_EQ(logic_->flxGroups_ToolTip(1), "");
    logic_.reset();
    start();
    choose("Smith Ann : (4)");
    spy_.onExecute = [] { throw networkFailure(); };
    // A tooltip runs a query and can therefore fail like any handler. The toolkit still gets a
    // string back, an empty one, while the error is reported and the program ends.
    EXPECT_EQ(logic_->flxGroups_ToolTip(1), "");
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0].name, "runTimeError");
    EXPECT_TRUE(view_.ended);
}

// "Who can see this group…" on a data row: the view is given the window's
// rows, loaded under the hourglass; off the data rows nothing opens.
TEST_F(Behaviour, WhoCanSeeOnAGridRowOpensTheWindowWithItsUsers) {
    start();
    choose("Smith Ann : (4)");
    const GridData& g = logic_->flxGroups();
    std::vector<MousePointer> pointers;
    spy_.onExecute = [&] { pointers.push_back(view_.pointer); };
    logic_->mnuWhoCanSee_Click(rowOf(g, "Smith Accounts"));
    spy_.onExecute = nullptr;
    // Without this the loop below would pass even if no query had been made.
    EXPECT_FALSE(pointers.empty());
    for (MousePointer p : pointers) EXPECT_EQ(p, MousePointer::hourglass);
    EXPECT_EQ(view_.pointer, MousePointer::normal);
    ASSERT_EQ(view_.whoCanSee.size(), 1u);
    EXPECT_EQ(view_.logged("whoCanSee"), Strings{"whoCanSee Who can see Account/Smith Accounts"});
    // In this window column 2 is the usercode and column 4 the route, in the same words as the row
    // tooltip uses after "Visible through: ".
    const GridData& who = view_.whoCanSee[0]->grid();
    EXPECT_EQ(column(who, 2), Strings{"ASMITH"});
    EXPECT_EQ(column(who, 4), Strings{"own"});

    choose("Jones Ann : (3)");
    logic_->mnuWhoCanSee_Click(rowOf(g, "Team Contacts"));
    ASSERT_EQ(view_.whoCanSee.size(), 2u);
    EXPECT_EQ(column(view_.whoCanSee[1]->grid(), 2), Strings{"AJONES"});
    EXPECT_EQ(column(view_.whoCanSee[1]->grid(), 4), Strings{"team F6UJ9A000001"});

    logic_->mnuWhoCanSee_Click(0);
    logic_->mnuWhoCanSee_Click(g.Rows());
    // Still two: the heading and the row past the end opened nothing and reported nothing.
    EXPECT_EQ(view_.whoCanSee.size(), 2u);
    EXPECT_TRUE(view_.messages.empty());
}

TEST_F(Behaviour, TheWhoCanSeeWindowExportsLikeTheGrid) {
    start(true);
    choose("Everybody");
    logic_->mnuWhoCanSee_Click(rowOf(logic_->flxGroups(), "All Accounts"));
    ASSERT_EQ(view_.whoCanSee.size(), 1u);
    WhoCanSee& who = *view_.whoCanSee[0];
    // Narrows the window's own grid, so that the export can be seen to write the rows as filtered.
    who.setNameFilter("ann");
    const long rows = who.grid().Rows();
    ASSERT_GT(rows, 1);
    EXPECT_TRUE(logic_->canExport());
    logic_->cmdWhoCanSeeExport_Click(who.grid());
    const Strings& calls = calls_.calls;
    // The same scheme as the main grid's export, but with five columns. rows includes the heading,
    // so a heading and two users would give 3 + 3 * 5 + 7 = 25 calls.
    ASSERT_EQ(calls.size(), size_t(3 + rows * 5 + 7));
    EXPECT_EQ(calls[3], "Worksheet.Cells put(I2 1, I2 1, BSTR Last Name)");
    EXPECT_EQ(calls.back(), "xlApp.Visible put(BOOL true)");
    EXPECT_EQ(view_.pointer, MousePointer::normal);
    EXPECT_FALSE(view_.ended);
}

TEST_F(Behaviour, AWhoCanSeeExportWithoutASpreadsheetIsReported) {
    start();
    EXPECT_FALSE(logic_->canExport());
    choose("Everybody");
    logic_->mnuWhoCanSee_Click(rowOf(logic_->flxGroups(), "All Accounts"));
    ASSERT_EQ(view_.whoCanSee.size(), 1u);
    // The window is expected to ask canExport() first; calling the handler regardless runs into
    // the missing spreadsheet object, as the main window's export does.
    logic_->cmdWhoCanSeeExport_Click(view_.whoCanSee[0]->grid());
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0].text.rfind("Run-time error '91':", 0), 0u);
    EXPECT_TRUE(view_.ended);
}

// --- Tools, "Access review…" ---

namespace fs = std::filesystem;

// A folder of its own for the reports, with what is in it (name and text).
class ReportFolder {
  public:
    // The process id separates test processes and the counter separates folders made within one,
    // so no test finds another's reports.
    ReportFolder() {
        static int made = 0;
        path_ = fs::temp_directory_path() /
                ("torvane-review-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
        fs::create_directories(path_);
    }
    ~ReportFolder() {
        // With an error code remove_all reports a failure there and does not throw, which a
        // destructor must not do.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Takes a snapshot that can be compared as a whole: a changed report, a missing one and a
    // leftover temporary file all make two snapshots differ. The map orders by name, since a
    // directory is listed in no particular order, and binary mode keeps the bytes as they are.
    std::map<std::string, std::string> contents() const {
        std::map<std::string, std::string> out;
        for (const auto& entry : fs::directory_iterator(path_)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            out[entry.path().filename().string()] = text.str();
        }
        return out;
    }

  private:
    fs::path path_;
};

TEST_F(Behaviour, TheReviewSaveDialogCancelledBuildsNothing) {
    start();
    // An empty path is how the view says that the save dialog was cancelled.
    view_.savePath = "";
    logic_->mnuAccessReview_Click();
    ASSERT_EQ(view_.saveQuestions.size(), 1u);
    const SaveFileQuestion& q = view_.saveQuestions[0];
    EXPECT_EQ(q.title, "Save the access review");
    EXPECT_EQ(q.fileName, "Torvane access review 2027-01-02.html") << "the writer's dated name";
    EXPECT_EQ(q.filterName, "HTML files");
    EXPECT_EQ(q.pattern, "*.html");
    EXPECT_EQ(q.extension, "html");
    EXPECT_EQ(writer_.writes, 0);
    // The dialog's line is the only one: no progress window was shown and the pointer was not
    // touched.
    EXPECT_EQ(view_.log, Strings{"save Torvane access review 2027-01-02.html"});
    EXPECT_FALSE(view_.ended);
}

TEST_F(Behaviour, TheReviewIsWrittenUnderItsProgressWindowThenOpenedInTheBrowser) {
    start();
    ReportFolder folder;
    view_.savePath = folder.file("review.html");
    bool shownAtEveryStep = true;
    int queriesDuringTheReview = 0;
    writer_.beforeStep = [&](long) {
        shownAtEveryStep = shownAtEveryStep && view_.reviewProgressShown;
    };
    // What reaches the window while the review runs (a tooltip, a click that
    // slipped through) runs nothing: the connection is the review's.
    view_.onDoEvents = [&] {
        const int before = spy_.userListQueries + spy_.groupsQueries;
        view_.current = 1;
        logic_->lstUsers_Click();
        EXPECT_EQ(logic_->flxGroups_ToolTip(1), "");
        logic_->mnuAccessReview_Click();  // no second review inside the first
        // Adds up over all the passes, so one query slipping through in any of them is seen at the
        // end.
        queriesDuringTheReview += spy_.userListQueries + spy_.groupsQueries - before;
        EXPECT_TRUE(logic_->reviewRunning());
    };
    logic_->mnuAccessReview_Click();
    // The hook refers to locals of this test and expects a review to be running, so it is taken
    // off before anything else happens.
    view_.onDoEvents = nullptr;

    EXPECT_EQ(writer_.writes, 1);
    EXPECT_EQ(writer_.server, goodServer()) << "the window's own settings";
    EXPECT_EQ(writer_.lastStep, writer_.steps);
    EXPECT_TRUE(shownAtEveryStep);
    EXPECT_EQ(queriesDuringTheReview, 0);
    EXPECT_EQ(view_.saveQuestions.size(), 1u);
    // The bar climbs to 100 without a step back and without repeats.
    ASSERT_FALSE(view_.reviewPercents.empty());
    EXPECT_EQ(view_.reviewPercents.front(), 0);
    EXPECT_EQ(view_.reviewPercents.back(), 100);
    EXPECT_TRUE(std::is_sorted(view_.reviewPercents.begin(), view_.reviewPercents.end()));
    // Sorted order alone allows repeats: 0, 5, 5, 10 would pass the check above, and this one
    // finds the two fives.
    EXPECT_EQ(std::adjacent_find(view_.reviewPercents.begin(), view_.reviewPercents.end()),
              view_.reviewPercents.end());
    // Shown, then closed, then the browser with the very path chosen.
    const Strings order = [&] {
        Strings out;
        for (const auto& line : view_.log)
            if (line == "review show" || line == "review close" || line.rfind("browser", 0) == 0)
                out.push_back(line);
        return out;
    }();
    EXPECT_EQ(order,
              (Strings{"review show", "review close", "browser " + folder.file("review.html")}));
    EXPECT_FALSE(view_.reviewProgressShown);
    EXPECT_FALSE(logic_->reviewRunning());
    const auto files = folder.contents();
    ASSERT_EQ(files.size(), 1u) << "no temporary left beside it";
    EXPECT_EQ(files.begin()->first, "review.html");
    EXPECT_NE(files.begin()->second.find("<p>step 20</p>"), std::string::npos);
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_FALSE(view_.ended);

    // The window is its own again.
    const int before = spy_.groupsQueries;
    choose("Smith Ann : (4)");
    // One query for the groups again, so the block that held during the review has been lifted.
    EXPECT_EQ(spy_.groupsQueries, before + 1);
}

// A cancel in the middle, and failures of the file and of the database, each
// with no file before and with one the user chose to replace: nothing new is
// left, what was there stays as it was, the browser is not asked, and a
// failure (only a failure) is said.
struct StopCase {
    const char* name;
    bool cancel;         // Cancel pressed, else a failure
    bool inDatabase;     // the failure's kind
    bool replacing;      // a file of that name was there before
    const char* detail;  // the failure's words under the message
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class StoppedReview : public Behaviour, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedReview, LeavesNothingBehindAndOpensNothing) {
    const StopCase& c = GetParam();
    start();
    ReportFolder folder;
    const std::string path = folder.file("Torvane access review 2027-01-02.html");
    // The stream is a temporary that closes at the end of this statement, so the old report is
    // complete on disk when the snapshot below is taken.
    if (c.replacing) std::ofstream(path, std::ios::binary) << "last month's review";
    const auto before = folder.contents();
    view_.savePath = path;
    if (c.cancel) {
        // The click arrives in the event pass of step 7, as from the window.
        view_.onDoEvents = [&] {
            // The cancel click only leaves a request; the writer learns of it at its own step, so
            // it stops at 7 and not at some later step.
            if (writer_.lastStep == 7) logic_->cmdReviewCancel_Click();
        };
    } else {
        writer_.failAt = 9;
        writer_.failInDatabase = c.inDatabase;
    }
    logic_->mnuAccessReview_Click();
    view_.onDoEvents = nullptr;

    EXPECT_EQ(writer_.writes, 1);
    if (c.cancel) {
        EXPECT_EQ(writer_.stoppedAt, 7) << "stopped at the step that heard it";
    }
    // Compares names and contents: an empty folder stays empty, an old report keeps its text, and
    // no temporary file is left beside it.
    EXPECT_EQ(folder.contents(), before);
    EXPECT_TRUE(view_.opened.empty());
    EXPECT_FALSE(view_.reviewProgressShown);
    EXPECT_EQ(view_.logged("review close").size(), 1u);
    EXPECT_FALSE(view_.ended) << "the window goes on";
    if (c.cancel) {
        EXPECT_TRUE(view_.messages.empty());
    } else {
        ASSERT_EQ(view_.messages.size(), 1u);
        const Message& m = view_.messages[0];
        EXPECT_EQ(m.name, "reviewFailed");
        EXPECT_EQ(m.title, "Access review");
        EXPECT_EQ(m.text, "The access review could not be written to\n" + path);
        EXPECT_EQ(m.detail, c.detail);
        EXPECT_EQ(m.icon, MessageIcon::warning);
        EXPECT_EQ(m.buttons, MessageButtons::ok);
        // The message comes once the progress window has gone.
        const auto& log = view_.log;
        // Compares positions in the log. A missing line would give the end position, but the
        // checks above have already found both.
        EXPECT_LT(std::find(log.begin(), log.end(), "review close"),
                  std::find(log.begin(), log.end(), "message reviewFailed"));
    }

    // A second review, not stopped, works as the first would have.
    writer_.failAt = -1;
    view_.messages.clear();
    logic_->mnuAccessReview_Click();
    EXPECT_EQ(view_.opened, Strings{path});
    EXPECT_EQ(folder.contents().size(), 1u);
    EXPECT_NE(folder.contents().begin()->second, "last month's review");
}

// The cancelled cases leave the failure's kind and words at false and empty because the test reads
// them only for failures. The database failure has the replacing case, the one with an old report
// to lose.
INSTANTIATE_TEST_SUITE_P(
    Review, StoppedReview,
    ::testing::Values(StopCase{"cancelled", true, false, false, ""},
                      StopCase{"cancelledReplacing", true, false, true, ""},
                      StopCase{"fileFailure", false, false, false, "The disk is full."},
                      StopCase{"fileFailureReplacing", false, false, true, "The disk is full."},
                      StopCase{"databaseFailureReplacing", false, true, true,
                               "The server went away."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Behaviour, ACancelBeforeTheFirstStepWritesNothing) {
    start();
    ReportFolder folder;
    view_.savePath = folder.file("r.html");
    // Cancels in every pass, the first of which comes before the review's first step.
    view_.onDoEvents = [&] { logic_->cmdReviewCancel_Click(); };
    logic_->mnuAccessReview_Click();
    view_.onDoEvents = nullptr;
    EXPECT_TRUE(folder.contents().empty());
    EXPECT_TRUE(view_.opened.empty());
    EXPECT_TRUE(view_.messages.empty());
    // A cancel with no review running is remembered for none.
    logic_->cmdReviewCancel_Click();
    // Were the cancel pressed while idle kept for later, this review would stop at once and open
    // nothing.
    logic_->mnuAccessReview_Click();
    EXPECT_EQ(view_.opened, Strings{folder.file("r.html")});
}

TEST_F(Behaviour, AReportNoProgramOpensIsSaidWithItsPath) {
    start();
    ReportFolder folder;
    view_.savePath = folder.file("r.html");
    view_.hasBrowser = false;
    logic_->mnuAccessReview_Click();
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0].name, "reviewNotOpened");
    EXPECT_NE(view_.messages[0].text.find(folder.file("r.html")), std::string::npos);
    // Failing to open the report is not a failure to write it: the file is kept, and the message
    // gives its path so that the user can open it by hand.
    EXPECT_EQ(folder.contents().size(), 1u) << "the report stays";
}

// A filter change still waiting when the review starts does not query in the
// middle of it; it runs once the review is over.
TEST_F(Behaviour, APendingFilterTickWaitsForTheReview) {
    start();
    ReportFolder folder;
    view_.savePath = folder.file("r.html");
    view_.texts[MainControl::txtUsernameFilter] = "ann";
    logic_->txtUsernameFilter_Change();
    ASSERT_TRUE(view_.timer.has_value());
    bool timerArmedDuringReview = false;
    // The flag stays true once a pass has seen an armed timer, so the check after the review
    // covers every pass.
    view_.onDoEvents = [&] { timerArmedDuringReview = timerArmedDuringReview || view_.timer; };
    const int before = spy_.userListQueries;
    logic_->mnuAccessReview_Click();
    view_.onDoEvents = nullptr;
    EXPECT_FALSE(timerArmedDuringReview);
    EXPECT_EQ(spy_.userListQueries, before);
    // The tick was put off and not dropped, unlike in the configuration command: the logic
    // remembers that one was due and starts the timer again at the end.
    ASSERT_TRUE(view_.fireTimer(*logic_)) << "armed again after the review";
    EXPECT_EQ(spy_.userListQueries, before + 1);
}

// The review library's own writer behind the same command, on the real
// engine: the dated name; a stop in the middle over an older report leaves
// that report as it was and nothing beside it; then the whole page.
TEST_F(Behaviour, TheReviewLibrarysWriterLeavesTheOldReportOrWritesTheWholePage) {
    ReviewFileWriter real;
    MainWindowServices s = services();
    s.reviewWriter = &real;
    logic_ = std::make_unique<MainWindowLogic>(view_, s);
    ASSERT_TRUE(logic_->load());
    ReportFolder folder;
    const std::string path = folder.file("review.html");
    std::ofstream(path, std::ios::binary) << "last month's review";
    const auto before = folder.contents();

    view_.savePath = path;
    int passes = 0;
    view_.onDoEvents = [&] {
        // The first pass is before the review's first step.
        if (++passes == 3) logic_->cmdReviewCancel_Click();
    };
    logic_->mnuAccessReview_Click();
    view_.onDoEvents = nullptr;
    ASSERT_EQ(view_.saveQuestions.size(), 1u);
    // The real writer uses the day's date, so only its form can be checked.
    EXPECT_TRUE(std::regex_match(view_.saveQuestions[0].fileName,
                                 std::regex(R"(Torvane access review \d{4}-\d{2}-\d{2}\.html)")))
        << view_.saveQuestions[0].fileName;
    EXPECT_GE(passes, 3) << "the review had steps to stop";
    EXPECT_EQ(folder.contents(), before);
    EXPECT_TRUE(view_.opened.empty());
    EXPECT_TRUE(view_.messages.empty());

    logic_->mnuAccessReview_Click();
    EXPECT_EQ(view_.opened, Strings{path});
    EXPECT_TRUE(view_.messages.empty());
    const auto after = folder.contents();
    ASSERT_EQ(after.size(), 1u) << "no temporary left beside it";
    const std::string& page = after.at("review.html");
    // The opening and the closing tag together show that the page was written from start to end.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("</html>"), std::string::npos);
    EXPECT_NE(page.find(goodServer()), std::string::npos) << "the run names its database";
    EXPECT_NE(page.find(std::string("<dd id=\"run-version\">Torvane ") + TORVANE_VERSION + "</dd>"),
              std::string::npos)
        << "the run names the window, not the command-line program";
    EXPECT_EQ(view_.reviewPercents.back(), 100);
}

// A folder that is not there: the library's failure, said, nothing made.
TEST_F(Behaviour, TheReviewLibrarysFailureIsSaid) {
    ReviewFileWriter real;
    MainWindowServices s = services();
    s.reviewWriter = &real;
    logic_ = std::make_unique<MainWindowLogic>(view_, s);
    ASSERT_TRUE(logic_->load());
    ReportFolder folder;
    // The folder "gone" is not created beforehand, and the empty contents below show that the
    // writer does not create it either.
    view_.savePath = folder.file("gone") + "/review.html";
    logic_->mnuAccessReview_Click();
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(view_.messages[0].name, "reviewFailed");
    EXPECT_FALSE(view_.messages[0].detail.empty());
    EXPECT_TRUE(folder.contents().empty());
    EXPECT_TRUE(view_.opened.empty());
    EXPECT_FALSE(view_.ended);
}

TEST_F(Behaviour, WithoutAReportWriterTheCommandIsOff) {
    MainWindowServices s = services();
    s.reviewWriter = nullptr;
    logic_ = std::make_unique<MainWindowLogic>(view_, s);
    ASSERT_TRUE(logic_->load());
    EXPECT_TRUE(view_.disabled[MainControl::mnuAccessReview]);
    view_.log.clear();
    logic_->mnuAccessReview_Click();
    // Unlike the export without a spreadsheet, this command checks for its writer and returns
    // without a word, so the log stays empty.
    EXPECT_TRUE(view_.log.empty());
}

TEST_F(Behaviour, ResizeAppliesTheRuleAsRectangles) {
    start();
    // A width of 5000 is below what the layout needs and is raised to 7545, while the height of
    // 12585 is taken as it is.
    logic_->Form_Resize(5000.0f, 12585.0f);
    ASSERT_TRUE(view_.layout.has_value());
    const MainWindowLayout& l = *view_.layout;
    EXPECT_TRUE(l.windowResized);
    EXPECT_FLOAT_EQ(l.windowWidth, 7545.0f);
    EXPECT_EQ(l.fraMain, (TwipRect{120, 1800, 7200, 9975}));
    // The parts follow from one another: the grid's right edge is 2760 + 4320 = 7080, which leaves
    // 120 inside the frame's 7200, and its height is the frame's 9975 less 360. The list beside it
    // has the same top and height.
    EXPECT_EQ(l.flxGroups, (TwipRect{2760, 240, 4320, 9615}));
    EXPECT_EQ(l.lstUsers, (TwipRect{120, 240, 2535, 9615}));
    // Begins at 7320, exactly where fraMain ends (120 + 7200). At this width there is no room for
    // it, and its width is 0, not negative.
    EXPECT_EQ(l.fraResults, (TwipRect{7320, 120, 0, 1695}));
}

// The designs the front ends build from: every control once, in a container
// made before it, with the tab order of the design.
TEST(WindowDesign, EveryControlOnceInsideAContainerMadeBeforeIt) {
    std::map<MainControl, int> seen;
    for (const auto& d : kMainWindowDesign) {
        EXPECT_EQ(seen.count(d.id), 0u) << d.name;
        // The window is not an entry of the table, so a control placed directly on it has no
        // earlier entry to look for.
        if (d.container != MainControl::window) {
            EXPECT_EQ(seen.count(d.container), 1u) << d.name;
        }
        seen[d.id] = 1;
        // Compares addresses: the lookup returns the table's own entry and not a copy or a second
        // entry with the same id.
        EXPECT_EQ(&designOf(kMainWindowDesign, d.id), &d);
    }
    // Uses the value of mnuAccessReview as the number of controls, so a control added after it in
    // the enumeration needs this line changed as well.
    EXPECT_EQ(seen.size(), static_cast<size_t>(MainControl::mnuAccessReview));
    EXPECT_THROW(designOf(kMainWindowDesign, MainControl::window), std::out_of_range);
    // The ampersand marks the following letter, here the u, as the access key.
    EXPECT_EQ(designOf(kMainWindowDesign, MainControl::chkConcurrent).caption,
              std::string("Conc&urrent"));
    EXPECT_EQ(designOf(kMainWindowDesign, MainControl::chkRetired).rect,
              (TwipRect{3480, 600, 1455, 255}));
    EXPECT_EQ(designOf(kMainWindowDesign, MainControl::mnuConfigure).ctrlKey, 'C');
    // Tools, "Access review…" with Ctrl+R: no other item has that key, and
    // like the other items it carries no access letter.
    const auto& review = designOf(kMainWindowDesign, MainControl::mnuAccessReview);
    EXPECT_EQ(review.container, MainControl::mnuTools);
    EXPECT_EQ(review.caption, std::string("Access review\u2026"));
    EXPECT_EQ(review.ctrlKey, 'R');
    for (const auto& d : kMainWindowDesign) {
        if (d.id != MainControl::mnuAccessReview) {
            EXPECT_NE(d.ctrlKey, 'R') << d.name;
        }
    }
}

// The review's progress window: a label, the bar (named for screen readers)
// and Cancel, the one stop of the Tab key.
TEST(WindowDesign, TheReviewProgressWindowSaysWhatAndHowFarAndCancels) {
    EXPECT_EQ(kReviewProgressForm.caption, std::string("Access review"));
    EXPECT_FALSE(kReviewProgressForm.sizable);
    EXPECT_EQ(designOf(kReviewProgressDesign, ReviewProgressControl::lblStatus).kind,
              ControlKind::label);
    const auto& bar = designOf(kReviewProgressDesign, ReviewProgressControl::prgReview);
    EXPECT_EQ(bar.kind, ControlKind::progressBar);
    EXPECT_EQ(bar.caption, std::string("Access review progress"));
    EXPECT_EQ(designOf(kReviewProgressDesign, ReviewProgressControl::cmdCancel).caption,
              std::string("Cancel"));
    EXPECT_EQ(tabOrder(kReviewProgressDesign),
              std::vector<ReviewProgressControl>{ReviewProgressControl::cmdCancel});
    // The right and bottom edges must lie within the client area. The window is not sizable, so a
    // control reaching past them could not be brought into view.
    for (const auto& d : kReviewProgressDesign) {
        EXPECT_LE(d.rect.left + d.rect.width, kReviewProgressForm.clientWidth) << d.name;
        EXPECT_LE(d.rect.top + d.rect.height, kReviewProgressForm.clientHeight) << d.name;
    }
}

}  // namespace
}  // namespace torvane
