// The four queries run on the embedded engine against a small fixture. Every
// expected answer below was worked out by hand from fixture.sql under the
// server's rules (case and trailing blanks ignored in comparisons, NULLs first
// in ascending order), not taken from the code under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "visibility/queries.h"
#include "visibility/user_list.h"
#include "tests/visibility/fixture_db.h"

namespace torvane {
namespace {

using testing::cellText;
using testing::openScriptDatabase;
using testing::rowsOf;
using testing::SuiteDatabase;
using testing::TempDir;
using Rows = std::vector<std::string>;

const std::string kFixtureDir = TORVANE_QUERIES_FIXTURE_DIR;

class QueriesOnFixture : public ::testing::Test {
  protected:
    // One database serves the whole suite, because the tests only read from it. A test that wrote
    // to it would change the answers of the tests after it.
    static void SetUpTestSuite() {
        db_ = std::make_unique<SuiteDatabase>(kFixtureDir + "/fixture.sql", "fixture");
    }
    static void TearDownTestSuite() { db_.reset(); }

    // "lastname|firstname|groupCount", read by the names the list reads.
    static Rows userList(const UserTypeBoxes& boxes, const std::string& filter) {
        Rows rows;
        auto rs = db_->conn().Execute(userListQuery(boxes, filter));
        while (!rs->atEOF()) {
            // Fields are read by column name, so the aliases in the query, groupCount among them,
            // are tested too; rowsOf reads by position and would not notice a renamed column.
            rows.push_back(cellText(rs->Fields("lastname")) + "|" +
                           cellText(rs->Fields("firstname")) + "|" +
                           cellText(rs->Fields("groupCount")));
            rs->MoveNext();
        }
        return rows;
    }

    // "FAMILY|NAME|createUser|createDate", in the order of the result.
    static Rows groups(const NameParts& name, const FamilyBoxes& families = {}) {
        Rows rows;
        auto rs = db_->conn().Execute(groupsQuery(name, families));
        while (!rs->atEOF()) {
            rows.push_back(cellText(rs->Fields("FAMILY")) + "|" + cellText(rs->Fields("NAME")) +
                           "|" + cellText(rs->Fields("createUser")) + "|" +
                           cellText(rs->Fields("createDate")));
            rs->MoveNext();
        }
        return rows;
    }

    // The counts query has no ORDER BY: its rows are compared as a sorted set.
    static Rows counts(const NameParts& name) {
        auto rows = rowsOf(db_->conn(), countsQuery(name));
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Every usercode the lookup could give; the caller reads the first row, whose
    // place among these the server does not fix.
    static Rows userCodes(const NameParts& name) {
        auto rows = rowsOf(db_->conn(), userCodeQuery(name));
        // Sorting keeps duplicates, so a usercode found twice would show up as two rows and fail
        // the comparison.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Static because SetUpTestSuite and the helpers are static; inline lets the definition stand
    // inside the class.
    static inline std::unique_ptr<SuiteDatabase> db_;
};

// The names of a list entry whose row holds `last` and `first`; nullptr for NULL.
NameParts named(const char* last, const char* first) {
    // A null pointer must not reach the std::string constructor, so it becomes a Null field.
    // named(nullptr, "Ann") and named("", "Ann") therefore stay different names, and the tests
    // below rely on that.
    const auto field = [](const char* name) {
        return name ? FieldValue(std::string(name)) : FieldValue(Null{});
    };
    // The entry text can be empty because the names come from the row; the text is cut into names
    // only when no row is given, as BlankInsideTheLastName shows.
    return chosenNames("", rowNames(field(last), field(first)));
}
// Without a Row part the name tests accept NULL as well as empty text, so this name selects the
// users who have neither name, not all users.
const NameParts kEverybodyNames{};

constexpr UserTypeBoxes kAllTypes{};
// In the order of the boxes: network, remote, concurrent, template, web viewer, web only, retired.
constexpr UserTypeBoxes kNoTypes{false, false, false, false, false, false, false};

// Sorted by last name, then first name, with NULL ahead of text in both, so "Smith|NULL" precedes
// "Smith|Ann". The number is how many groups the name reaches: Smith Ann's 6 are the six rows of
// kSmithAnnGroups. Two users called Tom Brown share one line, because the list groups by name and
// not by user id.
const Rows kWholeList = {
    "NULL|NULL|3",     "NULL|Ann|3",  "Anderson|Smith|4", "Brown|Tom|7",    "De Souza|Maria|3",
    "Jackson|Peter|4", "Jones|Ann|6", "Lab_Test|Kit|2",   "Labrador|Leo|3", "O'Brien|Patrick|3",
    "Smith|NULL|3",    "Smith|Ann|6", "Van Dyke|Ann|4",
};

TEST_F(QueriesOnFixture, UserListWithAllTypesAndNoFilter) {
    EXPECT_EQ(userList(kAllTypes, ""), kWholeList);
}

TEST_F(QueriesOnFixture, UserListEntriesShowNullNamesAsEmpty) {
    Rows entries;
    auto rs = db_->conn().Execute(userListQuery(kAllTypes, ""));
    while (!rs->atEOF()) {
        entries.push_back(userListEntry(rs->Fields("lastname"), rs->Fields("firstname"),
                                        rs->Fields("groupCount")));
        rs->MoveNext();
    }
    // Each name is followed by one blank even when it is NULL. Two NULL names therefore leave two
    // blanks before the colon, and "Smith  : (3)" has one blank after Smith and one after the
    // missing first name.
    const Rows expected = {
        "  : (3)",
        " Ann : (3)",
        "Anderson Smith : (4)",
        "Brown Tom : (7)",
        "De Souza Maria : (3)",
        "Jackson Peter : (4)",
        "Jones Ann : (6)",
        "Lab_Test Kit : (2)",
        "Labrador Leo : (3)",
        "O'Brien Patrick : (3)",
        "Smith  : (3)",
        "Smith Ann : (6)",
        "Van Dyke Ann : (4)",
    };
    EXPECT_EQ(entries, expected);
}

TEST_F(QueriesOnFixture, UserListNameFilter) {
    struct Case {
        const char* filter;
        Rows rows;
    };
    // Each word has to begin the last or the first name, in any order: for "an sm", Anderson Smith
    // matches an by last name and sm by first name, and Smith Ann the other way round. "van dyke"
    // finds nobody because no name begins with dyke. Words go into LIKE patterns with their
    // wildcards active: "%son" matches inside a name, "lab_" takes any fourth character, and
    // "lab[_]" takes only a real underscore. An apostrophe is doubled and stays part of the
    // pattern.
    const Case cases[] = {
        {"   ", kWholeList},
        {"sm", {"Anderson|Smith|4", "Smith|NULL|3", "Smith|Ann|6"}},
        {"SM", {"Anderson|Smith|4", "Smith|NULL|3", "Smith|Ann|6"}},
        {"an sm", {"Anderson|Smith|4", "Smith|Ann|6"}},
        {"  sm   an ", {"Anderson|Smith|4", "Smith|Ann|6"}},
        {"ann", {"NULL|Ann|3", "Jones|Ann|6", "Smith|Ann|6", "Van Dyke|Ann|4"}},
        {"O'B", {"O'Brien|Patrick|3"}},
        {"'", {}},
        {"%son", {"Anderson|Smith|4", "Jackson|Peter|4"}},
        {"van", {"Van Dyke|Ann|4"}},
        {"van dyke", {}},
        {"lab_", {"Lab_Test|Kit|2", "Labrador|Leo|3"}},
        {"lab[_]", {"Lab_Test|Kit|2"}},
        {"[jk]", {"Jackson|Peter|4", "Jones|Ann|6", "Lab_Test|Kit|2"}},
        {"keller", {}},  // no usersecurity row
        {"garcia", {}},  // a type outside the seven
        {"x') or 1=1 --", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(userList(kAllTypes, c.filter), c.rows) << '"' << c.filter << '"';
    }
}

TEST_F(QueriesOnFixture, UserListTypeBoxes) {
    struct Case {
        const char* what;
        UserTypeBoxes boxes;
        Rows rows;
    };
    // Tom Brown appears under two boxes because two users bear that name, one network and one
    // remote. They reach 6 and 5 groups, and the whole list shows 7, not 11: a group both of them
    // reach is counted once, so 4 are shared.
    const Case cases[] = {
        {"none", kNoTypes, {}},
        {"network",
         {true, false, false, false, false, false, false},
         {"NULL|NULL|3", "Brown|Tom|6", "Jackson|Peter|4", "Lab_Test|Kit|2", "Labrador|Leo|3",
          "O'Brien|Patrick|3", "Smith|Ann|6"}},
        {"remote",
         {false, true, false, false, false, false, false},
         {"Anderson|Smith|4", "Brown|Tom|5"}},
        {"concurrent", {false, false, true, false, false, false, false}, {"Jones|Ann|6"}},
        {"template", {false, false, false, true, false, false, false}, {"Van Dyke|Ann|4"}},
        {"web viewer", {false, false, false, false, true, false, false}, {"De Souza|Maria|3"}},
        {"web only", {false, false, false, false, false, true, false}, {"Smith|NULL|3"}},
        {"retired", {false, false, false, false, false, false, true}, {"NULL|Ann|3"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(userList(c.boxes, ""), c.rows) << c.what;
    }
}

// Nobody but the user with no names at all adds to what SYST00000001 owns.
TEST_F(QueriesOnFixture, GroupsForEverybody) {
    EXPECT_EQ(groups(kEverybodyNames),
              (Rows{
                  "Contact|All Contacts|NULL|{2003-01-15 09:00:00}",
                  "Opportunity|Open Opportunities|NULL|NULL",
                  "Opportunity|Unassigned Deals|nobody|{2005-06-01 00:00:00}",
              }));
    // These are the rows above tallied by family. A family without groups gives no row at all, so
    // Account is absent and does not appear as "Account|0".
    EXPECT_EQ(counts(kEverybodyNames), (Rows{"Contact|1", "Opportunity|2"}));
}

// Smith Ann's own and team groups, a copy of Jones's group; none of the users
// whose names are NULL.
const Rows kSmithAnnGroups = {
    "Account|East Accounts|NULL|{2004-02-05 14:03:09}",
    "Account|Key Accounts|ajones|{2004-03-01 08:30:00}",
    "Contact|All Contacts|NULL|{2003-01-15 09:00:00}",
    "Contact|East Contacts|NULL|{2004-12-31 23:59:59}",
    "Opportunity|Big Deals|tbrown1|{2009-01-01 12:00:00}",
    "Opportunity|Open Opportunities|NULL|NULL",
};

TEST_F(QueriesOnFixture, GroupsOfAUserThroughTeamOwnNameAndCopies) {
    // For a copied group the query shows the owner and date of the plugin it is based on, not
    // those of the copy. That is why Key Accounts names ajones although Ann Smith holds her own
    // copy.
    EXPECT_EQ(groups(named("Smith", "Ann")), kSmithAnnGroups);
    // Comparisons ignore letter case, so another spelling of the same name must give identical
    // rows.
    EXPECT_EQ(groups(named("smith", "ANN")), kSmithAnnGroups);
    EXPECT_EQ(counts(named("Smith", "Ann")), (Rows{"Account|2", "Contact|2", "Opportunity|2"}));
    EXPECT_EQ(userCodes(named("Smith", "Ann")), (Rows{"ASMITH"}));
}

TEST_F(QueriesOnFixture, FamilyBoxesNarrowTheGroupsButNotTheCounts) {
    // The boxes stand for Account, Contact and Opportunity in that order, so this call drops the
    // two Contact rows of the six in kSmithAnnGroups, and the next call keeps only those two.
    EXPECT_EQ(groups(named("Smith", "Ann"), {true, false, true}),
              (Rows{
                  "Account|East Accounts|NULL|{2004-02-05 14:03:09}",
                  "Account|Key Accounts|ajones|{2004-03-01 08:30:00}",
                  "Opportunity|Big Deals|tbrown1|{2009-01-01 12:00:00}",
                  "Opportunity|Open Opportunities|NULL|NULL",
              }));
    EXPECT_EQ(groups(named("Smith", "Ann"), {false, true, false}),
              (Rows{
                  "Contact|All Contacts|NULL|{2003-01-15 09:00:00}",
                  "Contact|East Contacts|NULL|{2004-12-31 23:59:59}",
              }));
    // With every box off the result is empty; it does not fall back to all families.
    EXPECT_EQ(groups(named("Smith", "Ann"), {false, false, false}), Rows{});
    // countsQuery takes only the name, so the counts still cover all three families after the
    // boxes have narrowed the list.
    EXPECT_EQ(counts(named("Smith", "Ann")), (Rows{"Account|2", "Contact|2", "Opportunity|2"}));
}

TEST_F(QueriesOnFixture, SameNamedUsersAndSameNamedGroups) {
    // A name is the only key, so both Tom Browns are answered together. Groups of the same family
    // and name fold into one row, whose creator and date come from the highest basedon among them,
    // or from the lowest pluginid when none is a copy. Which plugins fall together thus decides
    // the creator: Big Deals shows pjackson here but tbrown1 for Smith Ann.
    EXPECT_EQ(groups(named("Brown", "Tom")),
              (Rows{
                  "Account|East Accounts|NULL|{2004-02-05 14:03:09}",
                  "Contact|All Contacts|NULL|{2003-01-15 09:00:00}",
                  "Contact|East Contacts|NULL|{2004-12-31 23:59:59}",
                  "Contact|Hot Leads|tbrown2|{2007-07-07 07:07:07}",
                  "Contact|Support Contacts|NULL|{2011-01-01 09:00:00}",
                  "Opportunity|Big Deals|pjackson|{2003-03-03 03:03:03}",
                  "Opportunity|Open Opportunities|NULL|NULL",
              }));
    EXPECT_EQ(counts(named("Brown", "Tom")), (Rows{"Account|1", "Contact|4", "Opportunity|2"}));
    // The two codes show that the rows above belong to two users.
    EXPECT_EQ(userCodes(named("Brown", "Tom")), (Rows{"TBROWN1", "TBROWN2"}));
}

TEST_F(QueriesOnFixture, GrantOfAnotherUsersId) {
    // A secrights row may name another user's id instead of a team's, and then that user's own
    // groups are reached. Hot Leads shows tbrown1 and 2008 here, while Tom Brown's list shows
    // tbrown2 and 2007 for the same family and name, because other plugins are folded into that
    // row.
    EXPECT_EQ(groups(named("Jackson", "Peter")),
              (Rows{
                  "Contact|All Contacts|NULL|{2003-01-15 09:00:00}",
                  "Contact|Hot Leads|tbrown1|{2008-08-08 08:08:08}",
                  "Opportunity|Big Deals|tbrown1|{2009-01-01 12:00:00}",
                  "Opportunity|Open Opportunities|NULL|NULL",
              }));
    EXPECT_EQ(counts(named("Jackson", "Peter")), (Rows{"Contact|2", "Opportunity|2"}));
}

TEST_F(QueriesOnFixture, ApostropheUserAndFamilyInOtherLetterCase) {
    // The family is stored as "account" and still passes the test for 'Account', since the
    // comparison ignores case. The row keeps the stored spelling.
    EXPECT_EQ(groups(named("O'Brien", "Patrick")),
              (Rows{
                  "account|Dublin accounts|pobrien|{2010-01-01 00:00:00}",
                  "Contact|All Contacts|NULL|{2003-01-15 09:00:00}",
                  "Opportunity|Open Opportunities|NULL|NULL",
              }));
    // Switching Account off must drop the lower-case "account" row too.
    EXPECT_EQ(groups(named("O'Brien", "Patrick"), {false, true, true}),
              (Rows{
                  "Contact|All Contacts|NULL|{2003-01-15 09:00:00}",
                  "Opportunity|Open Opportunities|NULL|NULL",
              }));
    // std::sort compares bytes, where lower-case letters follow upper-case ones, so "account|1"
    // comes last here although the server's order would put it first.
    EXPECT_EQ(counts(named("O'Brien", "Patrick")),
              (Rows{"Contact|1", "Opportunity|1", "account|1"}));
    EXPECT_EQ(userCodes(named("O'Brien", "Patrick")), (Rows{"POBRIEN"}));
}

// A chosen entry's NULL name matches only NULL: Smith with no first name is
// not Smith Ann, and Ann with no last name is not Jones Ann; and an entry
// whose name was empty text (none in this fixture) is not the NULL one.
TEST_F(QueriesOnFixture, NullFirstNameAndNullLastName) {
    EXPECT_EQ(groups(named("Smith", nullptr)),
              (Rows{
                  "Contact|All Contacts|NULL|{2003-01-15 09:00:00}",
                  "Opportunity|Open Opportunities|NULL|NULL",
                  "Opportunity|Smith pipeline|smith|{2010-10-10 10:10:10}",
              }));
    EXPECT_EQ(counts(named("Smith", nullptr)), (Rows{"Contact|1", "Opportunity|2"}));
    EXPECT_EQ(userCodes(named("Smith", nullptr)), (Rows{"SMITH"}));

    EXPECT_EQ(groups(named(nullptr, "Ann")), (Rows{
                                                 "Contact|All Contacts|NULL|{2003-01-15 09:00:00}",
                                                 "Contact|Ann's Contacts|ann|{2004-02-29 00:00:00}",
                                                 "Opportunity|Open Opportunities|NULL|NULL",
                                             }));
    EXPECT_EQ(counts(named(nullptr, "Ann")), (Rows{"Contact|2", "Opportunity|1"}));
    EXPECT_EQ(userCodes(named(nullptr, "Ann")), (Rows{"ANN"}));

    EXPECT_EQ(userCodes(named("", "Ann")), Rows{});
    // SYST00000001's groups alone.
    EXPECT_EQ(counts(named("", "Ann")), (Rows{"Contact|1", "Opportunity|1"}));
    EXPECT_EQ(userCodes(named("Smith", "")), Rows{});

    // Two NULL names pick the one user who has neither name, not everyone whose last or first name
    // is missing.
    EXPECT_EQ(userCodes(named(nullptr, nullptr)), (Rows{"NOBODY"}));
    // The chosen entry tests "is null" alone, while the Everybody name accepts NULL or empty text.
    // No name in this fixture is empty text, so both forms must find the same user and the same
    // groups.
    EXPECT_EQ(groups(named(nullptr, nullptr)), groups(kEverybodyNames));
}

TEST_F(QueriesOnFixture, BlankInsideTheLastName) {
    const Rows deSouza = {
        "Account|Lisbon Accounts|mdesouza|{2009-09-09 09:09:09}",
        "Contact|All Contacts|NULL|{2003-01-15 09:00:00}",
        "Opportunity|Open Opportunities|NULL|NULL",
    };
    // The text alone does not say where the last name ends, so the row's names decide. Cut at its
    // first blank, it would give "De " and "Souza Maria ", which match no user and leave only the
    // two groups that everyone sees.
    EXPECT_EQ(groups(chosenNames("De Souza Maria : (3)", RowNames{"De Souza", "Maria"})), deSouza);
    EXPECT_EQ(userCodes(named("De Souza", "Maria")), (Rows{"MDESOUZA"}));
    // Cut at its first blank, the name text alone names nobody.
    EXPECT_EQ(groups(chosenNames("De Souza Maria : (3)", std::nullopt)),
              (Rows{
                  "Contact|All Contacts|NULL|{2003-01-15 09:00:00}",
                  "Opportunity|Open Opportunities|NULL|NULL",
              }));
}

TEST_F(QueriesOnFixture, CaseInsensitiveOrderAndApostropheInAGroupName) {
    // Ignoring case, "aardvark" sorts before "All" because a comes before l. A byte comparison
    // would put "All" first, since capital A has the lower code.
    EXPECT_EQ(groups(named("Anderson", "Smith")),
              (Rows{
                  "Contact|aardvark prospects|sanderson|{2005-05-05 05:05:05}",
                  "Contact|All Contacts|NULL|{2003-01-15 09:00:00}",
                  "Contact|Support Contacts|NULL|{2011-01-01 09:00:00}",
                  "Opportunity|Open Opportunities|NULL|NULL",
              }));
    // groupsQuery joins only plugin, secrights and userinfo, so a user without a usersecurity row
    // still gets groups here, although the user list, which inner-joins usersecurity, leaves her
    // out.
    EXPECT_EQ(groups(named("Keller", "Nina")),
              (Rows{
                  "Contact|All Contacts|NULL|{2003-01-15 09:00:00}",
                  "Contact|Nina's Contacts|nkeller|{2007-01-01 00:00:00}",
                  "Opportunity|Open Opportunities|NULL|NULL",
              }));
    // Keller has no usersecurity row: no usercode is found.
    EXPECT_EQ(userCodes(named("Keller", "Nina")), Rows{});
}

// A database where SYST00000001 owns nothing and every user has a name.
class QueriesOnSmallFixture : public ::testing::Test {
  protected:
    // Runs before each test, so every test gets its own directory and a newly built database.
    void SetUp() override {
        conn_ = openScriptDatabase(kFixtureDir + "/fixture_no_common_groups.sql", dir_, "small");
    }
    // Must stay declared before conn_: members are destroyed in reverse order, so the connection
    // closes before the directory holding its file is removed.
    TempDir dir_;
    std::unique_ptr<Connection> conn_;
};

TEST_F(QueriesOnSmallFixture, UserWhoSeesNoGroupIsNotListed) {
    // Ana Reyes exists, as the usercode lookup below shows, but reaches no group. The outer joins
    // leave her family NULL, which the "FAMILY in" condition rejects, so she disappears from the
    // list and is not shown with a count of 0.
    EXPECT_EQ(rowsOf(*conn_, userListQuery(kAllTypes, "")), (Rows{"Quinn|Zoe|1"}));
    EXPECT_EQ(rowsOf(*conn_, userListQuery(kAllTypes, "reyes")), Rows{});
}

TEST_F(QueriesOnSmallFixture, UserCodeLookupFindsOneOrNone) {
    EXPECT_EQ(rowsOf(*conn_, userCodeQuery(named("Reyes", "Ana"))), (Rows{"AREYES"}));
    // A name that belongs to nobody gives an empty result, not an error or a NULL row.
    EXPECT_EQ(rowsOf(*conn_, userCodeQuery(named("Nobody", "Here"))), Rows{});
    // A known user without groups also gets no rows, and the counts below return nothing where one
    // might expect zeros.
    EXPECT_EQ(rowsOf(*conn_, groupsQuery(named("Reyes", "Ana"), {})), Rows{});
    EXPECT_EQ(rowsOf(*conn_, countsQuery(named("Reyes", "Ana"))), Rows{});
    EXPECT_EQ(rowsOf(*conn_, groupsQuery(named("Quinn", "Zoe"), {})),
              (Rows{"Account|Quinn Accounts|zquinn|{2015-05-05 15:05:05}"}));
}

}  // namespace
}  // namespace torvane
