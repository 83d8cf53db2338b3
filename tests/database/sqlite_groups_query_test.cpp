// The program's own queries, as the server gets them, on the embedded engine:
// same-named groups collapse, the creator comes from the lowest pluginid or
// from the row the highest basedon names.
#include <gtest/gtest.h>

#include <cctype>

#include "database/tsql_collation.h"
#include "demo/crm_schema.h"
#include "visibility/queries.h"
#include "sqlite_fixture.h"

namespace torvane::testing {
namespace {

using Rows = std::vector<std::string>;

// Rows for the tables of the CRM schema.
const char* kGroups = R"(
INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES
  ('SYST00000001', 'admin', 'Admin', 'Ada'),
  ('U1', 'asmith', 'Smith', 'Ann'), ('U2', 'bjones', 'Jones', 'Bob'), ('U3', 'cobrien', 'O''Brien', NULL)
INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES ('SYST00000001', 'ADMIN', 'N'), ('U1', 'ASMITH', 'N'),
  ('U2', 'BJONES', 'M'), ('U3', 'COBRIEN', 'R')
-- Ann sees team T1's groups; team T1 is not a user
INSERT INTO sysdba.secrights (accessid, seccodeid) VALUES ('U1', 'T1'), ('U1', 'U1'), ('U1', 'SYST00000001')
GO
INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid, basedon, createdate) VALUES
  -- one name owned three times: lowest pluginid decides without basedon
  ('P10', 8, 'Account', 'Key accounts', 'SYST00000001', NULL, '2004-01-10 09:00:00'),
  ('P15', 8, 'Account', 'KEY ACCOUNTS ', 'T1', NULL, '2003-05-05 05:05:05'),
  ('P20', 8, 'Account', 'Key accounts', 'U1', NULL, '2005-02-02 10:00:00'),
  -- a copy based on another group: the highest basedon decides
  ('P30', 8, 'Contact', 'Friends', 'U1', 'P31', '2006-06-06 06:06:06'),
  ('P31', 8, 'Contact', 'Friends', 'U2', NULL, '2001-01-01 01:01:01'),
  -- no creation date
  ('P40', 8, 'Opportunity', 'Big deals', 'SYST00000001', NULL, NULL),
  -- other types and families are not groups
  ('P50', 5, 'Account', 'Not a group', 'SYST00000001', NULL, NULL),
  ('P60', 8, 'Ticket', 'Other family', 'SYST00000001', NULL, NULL),
  -- Bob's own group, which Ann does not see
  ('P70', 8, 'Account', 'Bobs', 'U2', NULL, '2002-02-02 02:02:02')
GO
)";

// Google Test makes a new fixture object for each test, so each one runs on a database built
// afresh. The schema text has to come before kGroups because the inserts need its tables.
class GroupsQuery : public ::testing::Test {
  protected:
    SqliteDatabase db{std::string(crmSchema()) + kGroups};
};

// Rows as text, the group name put in lower case without trailing blanks: which
// of the equal spellings a group shows is the engine's choice, as on the server.
Rows groupRows(Recordset& rs) {
    Rows rows;
    for (; !rs.atEOF(); rs.MoveNext()) {
        std::string name(trimTrailingBlanks(fieldText(rs.Fields(1))));
        // std::tolower is undefined for negative values other than EOF, which a plain char can
        // hold for bytes above 127, hence the cast first. 'KEY ACCOUNTS ' from P15 ends up as 'key
        // accounts'.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        rows.push_back(fieldText(rs.Fields(0)) + "|" + name + "|" + fieldText(rs.Fields(2)) + "|" +
                       fieldText(rs.Fields(3)));
    }
    return rows;
}

TEST_F(GroupsQuery, AUsersGroupsCollapseByNameWithTheRightCreator) {
    // the name text "Smith Ann " split at its first blank: both parts keep a trailing blank
    auto rs = db.connection().Execute(groupsQuery({"Smith ", "Ann "}, {}));
    // Ann reaches P10, P15 and P20 under one name, and P10 has the lowest pluginid, so admin and
    // its 2004 date win. P30 is her own but is based on P31, so Bob's user name and the 2001 date
    // show. P50 drops out by type, P60 by family and P70 by owner.
    EXPECT_EQ(groupRows(*rs), (Rows{"Account|key accounts|admin|D:2004-01-10 09:00:00",
                                    "Contact|friends|bjones|D:2001-01-01 01:01:01",
                                    "Opportunity|big deals|admin|NULL"}));
}

TEST_F(GroupsQuery, FieldsAreFoundByTheNamesTheProgramUses) {
    auto rs = db.connection().Execute(groupsQuery({"Smith ", "Ann "}, {}));
    ASSERT_FALSE(rs->atEOF());
    EXPECT_EQ(std::get<std::string>(rs->Fields("FAMILY")), "Account");
    // Three stored spellings are equal for this group, so the name is compared by the collation,
    // where 0 means equal, and not byte by byte.
    EXPECT_EQ(tsqlCompare(std::get<std::string>(rs->Fields("NAME")), "Key accounts"), 0);
    EXPECT_EQ(std::get<std::string>(rs->Fields("createUser")), "admin");
    EXPECT_EQ(std::get<DateTime>(rs->Fields("createDate")), (DateTime{2004, 1, 10, 9, 0, 0}));
}

// With both name parts empty only groups owned by SYST00000001 remain. P10 then stands alone for
// its name, and Friends disappears because U1 and U2 own its rows.
TEST_F(GroupsQuery, EverybodySeesTheCommonGroupsAndThoseOfNamelessUsers) {
    // The empty name matches no user here: O'Brien's first name is NULL, his last name is not.
    EXPECT_EQ(groupRows(*db.connection().Execute(groupsQuery({}, {}))),
              (Rows{"Account|key accounts|admin|D:2004-01-10 09:00:00",
                    "Opportunity|big deals|admin|NULL"}));
}

TEST_F(GroupsQuery, CountsCountEachNameOnce) {
    EXPECT_EQ(rowsOf(*db.connection().Execute(countsQuery({"Smith ", "Ann "}))),
              (Rows{"Account|1", "Contact|1", "Opportunity|1"}));
    // Bob has no secrights rows, so he gets his own groups plus the common ones: Key accounts
    // (P10) and Bobs (P70) make two in Account, P31 is the Contact one and P40 the Opportunity
    // one.
    EXPECT_EQ(rowsOf(*db.connection().Execute(countsQuery({"Jones ", "Bob "}))),
              (Rows{"Account|2", "Contact|1", "Opportunity|1"}));
}

// The counts read as of a recording are the counts, whoever is named.
TEST_F(GroupsQuery, RecordedCountsAreTheCounts) {
    const std::vector<NameParts> names = {{},
                                          {"Smith ", "Ann "},
                                          {"SMITH ", "ann "},
                                          {"Jones ", "Bob "},
                                          {"O'Brien ", " "},
                                          {"Nobody ", "At all "}};
    for (const auto& name : names)
        EXPECT_EQ(rowsOf(*db.connection().Execute(recordedCountsQuery(name))),
                  rowsOf(*db.connection().Execute(countsQuery(name))))
            << name.last << "/" << name.first;
}

// Grouped by the family as an expression, the family still compares as the
// column does: spellings that the server takes as one family count together.
TEST(RecordedCounts, FamiliesSpelledDifferentlyCountTogether) {
    SqliteDatabase db{std::string(crmSchema()) + kGroups + R"(
INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid, basedon, createdate) VALUES
  ('P80', 8, 'ACCOUNT ', 'Spare', 'U1', NULL, NULL), ('P81', 8, 'account', 'key accounts', 'T1', NULL, NULL)
GO
)"};
    Rows counts;
    auto rs = db.connection().Execute(recordedCountsQuery({"Smith ", "Ann "}));
    for (; !rs->atEOF(); rs->MoveNext()) {
        std::string family(trimTrailingBlanks(fieldText(rs->Fields(0))));
        for (char& c : family) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        counts.push_back(family + "|" + fieldText(rs->Fields(1)));
    }
    EXPECT_EQ(counts, (Rows{"account|2", "contact|1", "opportunity|1"}));
}

TEST_F(GroupsQuery, UsercodeLookupTakesApostrophesAndNullFirstNames) {
    // The apostrophe must reach the engine as data and not end the SQL literal, and a blank first
    // name must match the stored NULL.
    EXPECT_EQ(rowsOf(*db.connection().Execute(userCodeQuery({"O'Brien ", " "}))), Rows{"COBRIEN"});
    EXPECT_EQ(rowsOf(*db.connection().Execute(userCodeQuery({"SMITH ", "ann "}))), Rows{"ASMITH"});
    EXPECT_EQ(rowsOf(*db.connection().Execute(userCodeQuery({"Nobody ", "At all "}))), Rows{});
}

// The secrights join leaves out a user's own id and SYST00000001 because the plugin join adds both
// itself. For Ann the grants thus leave only T1; the inner grouping folds P10, P15 and P20 into
// one, and with Friends and Big deals that makes 3. The outer filter on 's' keeps Smith alone,
// whose capital S matches the small letter.
TEST_F(GroupsQuery, UserListCountsVisibleGroupsPerName) {
    std::string query =
        "select lastname, firstname, count(*) as groupCount from ("
        "select ui.lastname as lastname, ui.firstname as firstname, p.family, p.name "
        "from sysdba.userinfo ui "
        "left outer join sysdba.secrights sr on (sr.accessid = ui.userid and sr.seccodeid <> "
        "ui.userid and sr.seccodeid <> 'SYST00000001') "
        "left outer join sysdba.plugin p on (p.userid = sr.seccodeid or p.userid = ui.userid or "
        "p.userid = 'SYST00000001') "
        "inner join sysdba.usersecurity us on (us.userid = ui.userid) "
        "where (p.Type = 8 or p.Type is null) and p.FAMILY in ('Contact', 'Account', "
        "'Opportunity') and us.type in ('Garbage', 'N', 'M', 'C', 'P', 'V', 'T', 'R') "
        "group by ui.lastname, ui.firstname, p.family, p.name) subquery "
        "where (lastname like 's%' or firstname like 's%') "
        "group by lastname, firstname order by lastname, firstname";
    EXPECT_EQ(rowsOf(*db.connection().Execute(query)), Rows{"Smith|Ann|3"});
}

}  // namespace
}  // namespace torvane::testing
