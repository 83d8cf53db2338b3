// The tooltip of a grid row and the window of who can see a group, on the
// embedded engine against the queries' fixture. The expected texts were
// worked out by hand from tests/visibility/fixture.sql.
#include "mainwindow/group_routes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "spreadsheet/spreadsheet_export.h"
#include "tests/spreadsheet/recording_dispatch.h"
#include "tests/visibility/fixture_db.h"

namespace torvane {
namespace {

using testing::SuiteDatabase;

class GroupRoutes : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        db_ = std::make_unique<SuiteDatabase>(TORVANE_QUERIES_FIXTURE_SQL, "routes");
    }
    static void TearDownTestSuite() { db_.reset(); }
    static inline std::unique_ptr<SuiteDatabase> db_;
};

// The chosen entry as the list gives it: each name followed by one blank.
TEST_F(GroupRoutes, TooltipNamesTheRoutesOfTheChosenEntry) {
    struct Case {
        NameParts chosen;
        GroupKey group;
        const char* tooltip;
    };
    const Case cases[] = {
        {{"Smith ", "Ann "},
         {"Opportunity", "Big Deals"},
         "Visible through: team Sales East (F6UJ9A000001)"},
        {{"Smith ", "Ann "}, {"Account", "Key Accounts"}, "Visible through: own"},
        {{"Jackson ", "Peter "},
         {"Opportunity", "Big Deals"},
         "Visible through: own; team U6UJ9A000010"},
        {{"Jackson ", "Peter "}, {"Contact", "All Contacts"}, "Visible through: everyone"},
        // Two users of one name: a line each.
        {{"Brown ", "Tom "},
         {"Opportunity", "Big Deals"},
         "Visible through:\nBrown Tom (TBROWN1): own; team Sales East (F6UJ9A000001)\n"
         "Brown Tom (TBROWN2): own"},
        {{"Brown ", "Tom "},
         {"Contact", "Hot Leads"},
         "Visible through:\nBrown Tom (TBROWN1): own\nBrown Tom (TBROWN2): own"},
        // Everybody: SYST00000001's groups, and the nameless user's own.
        {{"", ""}, {"Contact", "All Contacts"}, "Visible to every user"},
        {{"", ""}, {"Opportunity", "Unassigned Deals"}, "Visible through: own"},
        // Nothing reaches it: no text.
        {{"Smith ", "Ann "}, {"Contact", "Hot Leads"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(routesTooltip(db_->conn(), c.chosen, c.group), c.tooltip)
            << c.chosen.last << "|" << c.chosen.first << " " << c.group.name;
}

// The grid's rows name the group; the header row and rows past the end none.
TEST_F(GroupRoutes, GridRowsGiveTheirGroup) {
    GridData groups;
    groups.AddItem("Opportunity\tBig Deals\tbrown\t\t0");
    groups.AddItem("Account\tKey Accounts\tajones\t\t0");
    const NameParts smith{"Smith ", "Ann "};
    EXPECT_EQ(groupRowTooltip(db_->conn(), smith, groups, 1),
              "Visible through: team Sales East (F6UJ9A000001)");
    EXPECT_EQ(groupRowTooltip(db_->conn(), smith, groups, 2), "Visible through: own");
    for (const int row : {-1, 0, 3}) {
        EXPECT_EQ(groupRowTooltip(db_->conn(), smith, groups, row), "") << row;
        EXPECT_EQ(whoCanSeeRow(db_->conn(), groups, row), nullptr) << row;
    }
    const auto who = whoCanSeeRow(db_->conn(), groups, 2);
    ASSERT_NE(who, nullptr);
    EXPECT_EQ(who->caption(), "Who can see Account/Key Accounts");
    EXPECT_EQ(who->grid().Rows(), 1 + 2);  // Jones by her own group, Smith by hers
}

std::vector<std::string> column(const GridData& grid, int col) {
    std::vector<std::string> texts;
    for (int r = 1; r < grid.Rows(); ++r) texts.push_back(grid.TextMatrix(r, col));
    return texts;
}

using Texts = std::vector<std::string>;

TEST_F(GroupRoutes, WhoCanSeeListsFiltersAndSorts) {
    WhoCanSee who;
    who.load(db_->conn(), {"opportunity", "big deals"});
    EXPECT_EQ(who.caption(), "Who can see opportunity/big deals");
    const GridData& g = who.grid();
    EXPECT_EQ((Texts{g.TextMatrix(0, 0), g.TextMatrix(0, 1), g.TextMatrix(0, 2), g.TextMatrix(0, 3),
                     g.TextMatrix(0, 4)}),
              (Texts{"Last Name", "First Name", "Usercode", "Type", "Route"}));
    EXPECT_EQ(column(g, 2),
              (Texts{"TBROWN1", "TBROWN1", "TBROWN2", "PJACKSON", "PJACKSON", "AJONES", "ASMITH"}));
    EXPECT_EQ(column(g, 4),
              (Texts{"own", "team Sales East (F6UJ9A000001)", "own", "own", "team U6UJ9A000010",
                     "team Sales East (F6UJ9A000001)", "team Sales East (F6UJ9A000001)"}));

    EXPECT_EQ(who.countText(), "7 of 7 rows");

    // The user list's filter: each word begins the last or the first name.
    who.setNameFilter("br");
    EXPECT_EQ(column(g, 2), (Texts{"TBROWN1", "TBROWN1", "TBROWN2"}));
    EXPECT_EQ(who.countText(), "3 of 7 rows");
    who.setNameFilter(" an  ");
    EXPECT_EQ(column(g, 2), (Texts{"AJONES", "ASMITH"}));
    who.setNameFilter("an sm");
    EXPECT_EQ(column(g, 2), (Texts{"ASMITH"}));
    who.setNameFilter("_e");
    EXPECT_EQ(column(g, 2), (Texts{"PJACKSON", "PJACKSON"}));
    who.setNameFilter("");

    // Header clicks: ascending, then the other way; the filter keeps the order.
    who.click(0, 2);
    EXPECT_EQ(column(g, 2),
              (Texts{"AJONES", "ASMITH", "PJACKSON", "PJACKSON", "TBROWN1", "TBROWN1", "TBROWN2"}));
    who.click(0, 2);
    EXPECT_EQ(column(g, 2),
              (Texts{"TBROWN2", "TBROWN1", "TBROWN1", "PJACKSON", "PJACKSON", "ASMITH", "AJONES"}));
    who.click(0, 3);  // Type sorts by itself
    EXPECT_EQ(column(g, 3), (Texts{"C", "M", "N", "N", "N", "N", "N"}));
    who.setNameFilter("tom");
    EXPECT_EQ(column(g, 2), (Texts{"TBROWN2", "TBROWN1", "TBROWN1"}));
    who.click(5, 0);  // below the header: nothing
    EXPECT_EQ(column(g, 2), (Texts{"TBROWN2", "TBROWN1", "TBROWN1"}));
}

TEST_F(GroupRoutes, WhoCanSeeAGroupOfEveryoneListsEveryUser) {
    WhoCanSee who;
    who.load(db_->conn(), {"Contact", "All Contacts"});
    EXPECT_EQ(who.grid().Rows(), 1 + 16);
    const auto routes = column(who.grid(), 4);
    EXPECT_TRUE(std::all_of(routes.begin(), routes.end(),
                            [](const std::string& r) { return r == "everyone"; }));
}

// The grid goes out through the group grid's export: the shown columns, not
// the hidden user id.
TEST_F(GroupRoutes, WhoCanSeeExportsLikeTheGrid) {
    WhoCanSee who;
    who.load(db_->conn(), {"Opportunity", "Big Deals"});
    who.setNameFilter("brown");
    testing::CallLog log;
    {
        auto app = testing::makeRecordingApp(log);
        exportToSpreadsheet(app.get(), GridDataExport(who.grid()));
    }
    std::vector<std::string> cells;
    for (const auto& call : log.calls)
        if (call.rfind("Worksheet.Cells put(", 0) == 0) cells.push_back(call);
    ASSERT_EQ(cells.size(), 4u * 5u);
    EXPECT_EQ(cells[4], "Worksheet.Cells put(I2 1, I2 5, BSTR Route)");
    EXPECT_EQ(cells[5], "Worksheet.Cells put(I2 2, I2 1, BSTR Brown)");
    for (const auto& c : cells) EXPECT_EQ(c.find("U6UJ9A"), std::string::npos) << c;
}

}  // namespace
}  // namespace torvane
