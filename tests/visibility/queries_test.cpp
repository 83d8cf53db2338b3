// The query texts are an interface with the database: each is checked here
// once, character for character, against a text written out by hand. What the
// queries find is shown by the fixture tests.
#include "visibility/queries.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

TEST(UserListQuery, ExactTextWithAllBoxesAndTwoWords) {
    // The blanks around and between the words add no empty condition: exactly two come out, joined
    // by "and", with case kept and the apostrophe doubled. They stand outside the subquery, whose
    // grouping leaves one row per name, family and group, so count(*) counts distinct groups and
    // not the several ways a user may reach one.
    EXPECT_EQ(userListQuery(UserTypeBoxes{}, " an  O'B "),
              "select lastname, firstname, count(*) as groupCount from ("
              "select ui.lastname as lastname, ui.firstname as firstname, p.family, p.name "
              "from sysdba.userinfo ui "
              "left outer join sysdba.secrights sr "
              "on (sr.accessid = ui.userid and sr.seccodeid <> ui.userid and sr.seccodeid <> "
              "'SYST00000001') "
              "left outer join sysdba.plugin p "
              "on (p.userid = sr.seccodeid or p.userid = ui.userid or p.userid = 'SYST00000001') "
              "inner join sysdba.usersecurity us "
              "on (us.userid = ui.userid) "
              "where (p.Type = 8 or p.Type is null) "
              "and p.FAMILY in ('Contact', 'Account', 'Opportunity') "
              "and us.type in ('Garbage', 'N', 'M', 'C', 'P', 'V', 'T', 'R') "
              "group by ui.lastname, ui.firstname, p.family, p.name) subquery "
              "where (lastname LIKE 'an%' or firstname LIKE 'an%') "
              "and (lastname LIKE 'O''B%' or firstname LIKE 'O''B%') "
              "group by lastname, firstname "
              "order by lastname, firstname");
}

TEST(GroupsQuery, ExactTextWithAnApostropheAndTwoFamilies) {
    // The names keep the trailing blank they were cut with, which the server ignores in
    // comparisons. Without a Row part each test has a second half that accepts NULL only if the
    // text is blank, so it is false for 'O''Brien '. The Contact box is off and 'Garbage' takes
    // its place in the family list, which keeps the same number of items.
    EXPECT_EQ(groupsQuery({"O'Brien ", "Patrick "}, {true, false, true}),
              "select p.family, p.name, "
              "case "
              "when max(p.basedon) is null then "
              "(select ui2.username "
              "from sysdba.plugin p2 "
              "inner join sysdba.userinfo ui2 "
              "on (p2.userid = ui2.userid) "
              "where p2.pluginid = min(p.pluginid)) "
              "Else "
              "(select ui2.username "
              "from sysdba.plugin p2 "
              "inner join sysdba.userinfo ui2 "
              "on (p2.userid = ui2.userid) "
              "where p2.pluginid = max(p.basedon)) "
              "end as createUser, "
              "case "
              "when max(p.basedon) is null then "
              "(select p2.createdate "
              "from sysdba.plugin p2 "
              "where p2.pluginid = min(p.pluginid)) "
              "Else "
              "(select p2.createdate "
              "from sysdba.plugin p2 "
              "where p2.pluginid = max(p.basedon)) "
              "end As createDate "
              "from sysdba.plugin p "
              "inner join "
              "(select seccodeid as userid from secrights sr "
              "inner join userinfo ui "
              "on (sr.accessid = ui.userid and not sr.seccodeid = ui.userid and not "
              "sr.seccodeid = 'SYST00000001') "
              "where (ui.lastname = 'O''Brien ' or (ui.lastname is null and 'O''Brien ' = '')) "
              "and (ui.firstname = 'Patrick ' or (ui.firstname is null and 'Patrick ' = '')) "
              "Union "
              "select userid as userid from userinfo ui "
              "where (ui.lastname = 'O''Brien ' or (ui.lastname is null and 'O''Brien ' = '')) "
              "and (ui.firstname = 'Patrick ' or (ui.firstname is null and 'Patrick ' = '')) "
              "Union "
              "select 'SYST00000001') subQuery "
              "on (p.userid = subQuery.userid) "
              "Where p.Type = 8 "
              "and p.family in ('Garbage', 'Account', 'Opportunity') group by p.family, p.name "
              "order by p.family, p.name");
}

TEST(CountsQuery, ExactTextForEverybody) {
    // With both names empty the comparison '' = '' holds, so NULL names match as well, but a user
    // with any real name does not. The owner 'SYST00000001' is added by the last Union whatever
    // the name. count(distinct name) counts several plugins of one name once, in step with the
    // grouped rows of groupsQuery.
    EXPECT_EQ(countsQuery({}),
              "select family, count(distinct name) "
              "from sysdba.plugin p "
              "Inner Join "
              "(select seccodeid as userid from secrights sr "
              "inner join userinfo ui "
              "on (sr.accessid = ui.userid and not sr.seccodeid = ui.userid and not "
              "sr.seccodeid = 'SYST00000001') "
              "where (ui.lastname = '' or (ui.lastname is null and '' = '')) "
              "and (ui.firstname = '' or (ui.firstname is null and '' = '')) "
              "Union "
              "select userid as userid from userinfo ui "
              "where (ui.lastname = '' or (ui.lastname is null and '' = '')) "
              "and (ui.firstname = '' or (ui.firstname is null and '' = '')) "
              "Union "
              "select 'SYST00000001') subQuery "
              "on (p.userid = subQuery.userid) "
              "Where p.Type = 8 "
              "and p.FAMILY in ('Contact', 'Account', 'Opportunity') "
              "group by p.family");
}

// As of a recording the counts are the same statement but for the grouping.
TEST(RecordedCountsQuery, IsTheCountsGroupedByTheFamilyAsAnExpression) {
    // One name of each form: none at all, a chosen entry with its Row part, and a text without
    // one.
    const std::vector<NameParts> names = {
        {}, {"O'Hara ", " ", NameParts::Row{false, false}}, {"Smith ", "Ann "}};
    for (const auto& name : names) {
        std::string counts = countsQuery(name);
        const std::string grouping = "group by p.family";
        // An ASSERT, because the replacement below makes sense only if the statement really ends
        // in this grouping.
        ASSERT_EQ(counts.substr(counts.size() - grouping.size()), grouping);
        // A unary plus leaves the value alone but turns the column into an expression. Everything
        // before the grouping has to stay the same text.
        counts.replace(counts.size() - grouping.size(), grouping.size(), "group by +p.family");
        EXPECT_EQ(recordedCountsQuery(name), counts);
    }
}

// No blank after the parentheses in front of "where" and "and".
TEST(UserCodeQuery, ExactTextForANullFirstName) {
    // The first name is a lone blank, which equals '' once trailing blanks are ignored, so the
    // second half of its test lets a NULL first name through. The last name's second half stays
    // false.
    EXPECT_EQ(userCodeQuery({"D'Arcy ", " "}),
              "select us.usercode from usersecurity us inner join userinfo ui on (us.userid = "
              "ui.userid)"
              "where (ui.lastname= 'D''Arcy ' or (ui.lastname is null and 'D''Arcy ' = ''))"
              "and (ui.firstname= ' ' or (ui.firstname is null and ' ' = ''))");
}

// A chosen entry's names are tested as its row held them: "is null" for a
// NULL name, "=" alone for a text, an empty one included, so that the list's
// two entries for a NULL and an empty last name stay two users.
TEST(GroupsQuery, ExactOwnerTestsForAChosenEntrysNullAndEmptyNames) {
    // The flags of Row say which names were NULL, last name first. The last name is flagged here,
    // so its text " " does not appear in the tests at all.
    const std::string query =
        groupsQuery({" ", "Ann ", NameParts::Row{true, false}}, {true, true, true});
    // The same pair of tests must appear twice: once to find the owners granted through secrights,
    // and once to find the user's own id. If the two differed, the query would mix the groups of
    // different users.
    const std::string owners =
        "where (ui.lastname is null) and (ui.firstname = 'Ann ') "
        "Union "
        "select userid as userid from userinfo ui "
        "where (ui.lastname is null) and (ui.firstname = 'Ann ') "
        "Union ";
    EXPECT_NE(query.find("sr.seccodeid = 'SYST00000001') " + owners), std::string::npos) << query;
    // With neither name flagged, a blank first name is compared with "=" alone, so this entry does
    // not pick up users whose first name is NULL.
    EXPECT_NE(countsQuery({"O'Hara ", " ", NameParts::Row{false, false}})
                  .find("where (ui.lastname = 'O''Hara ') and (ui.firstname = ' ') "
                        "Union "
                        "select userid as userid from userinfo ui "
                        "where (ui.lastname = 'O''Hara ') and (ui.firstname = ' ') Union "),
              std::string::npos);
}

TEST(UserCodeQuery, ExactTextForAChosenEntryWithANullFirstName) {
    // The same texts as in the test above, now with the first name flagged as NULL: "is null"
    // replaces the comparison, and the last name loses its NULL alternative.
    EXPECT_EQ(userCodeQuery({"D'Arcy ", " ", NameParts::Row{false, true}}),
              "select us.usercode from usersecurity us inner join userinfo ui on (us.userid = "
              "ui.userid)"
              "where (ui.lastname= 'D''Arcy ')"
              "and (ui.firstname is null)");
}

TEST(DoubleApostrophes, DoublesEveryApostropheOnly) {
    EXPECT_EQ(doubleApostrophes(""), "");
    EXPECT_EQ(doubleApostrophes("Smith"), "Smith");
    EXPECT_EQ(doubleApostrophes("O'Brien"), "O''Brien");
    // Each apostrophe is doubled on its own, so an existing pair becomes four and is not taken as
    // already doubled.
    EXPECT_EQ(doubleApostrophes("''"), "''''");
    EXPECT_EQ(doubleApostrophes("'a'b'"), "''a''b''");
    // None of these UTF-8 bytes equals the ASCII apostrophe, so the text passes through unchanged.
    EXPECT_EQ(doubleApostrophes("D\xE2\x80\x99"), "D\xE2\x80\x99");  // a typographic quote stays
}

TEST(SplitNameText, CutsAfterTheFirstBlankAndKeepsBlanks) {
    struct Case {
        const char* nameText;
        const char* last;
        const char* first;
    };
    // The blank at the cut stays with the last name, and everything after it belongs to the first:
    // "Smith  " gives "Smith " and " ". Without any blank the whole text becomes the first name
    // and the last name is empty. "De Souza Maria " is cut after "De ", which is why a chosen
    // entry brings its row's names along.
    const Case cases[] = {
        {"Smith John ", "Smith ", "John "},
        {"", "", ""},
        {"Smith", "", "Smith"},
        {"De Souza Maria ", "De ", "Souza Maria "},
        {"Smith  ", "Smith ", " "},
        {" Ann ", " ", "Ann "},
        {"  ", " ", " "},
        {"O'Brien Patrick ", "O'Brien ", "Patrick "},
    };
    for (const auto& c : cases) {
        const auto parts = splitNameText(c.nameText);
        // The quotes in the message make leading and trailing blanks visible, the only difference
        // between some of the cases.
        EXPECT_EQ(parts.last, c.last) << '"' << c.nameText << '"';
        EXPECT_EQ(parts.first, c.first) << '"' << c.nameText << '"';
    }
}

}  // namespace
}  // namespace torvane
