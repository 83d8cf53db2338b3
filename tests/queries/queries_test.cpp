// The query texts are an interface with the database: they are checked here
// character for character against texts written out by hand.
#include "mainwindow/queries.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

// Each test calls a query builder with fixed boxes and name text and compares the SQL it returns
// with a literal, so a changed blank, letter case or list order fails it. The user list tests
// share one long expected text and swap or add only the part under test. Some group tests compare
// just a fragment or the end of the text. The helpers that double apostrophes and split a name are
// tested on their own as well, since their results show up inside the literals of the larger
// queries. No database is opened, so nothing here shows that a statement runs.
constexpr UserTypeBoxes kAllTypes{};
// With every box off the type list still holds 'Garbage', so the SQL never contains an empty "in
// ()".
constexpr UserTypeBoxes kNoTypes{false, false, false, false, false, false, false};

// The pieces are joined with nothing between them, so each one carries its own trailing blank
// where the SQL has one. The type list test searches this text for its full list of types, so a
// change to that list here has to be made there too.
const std::string kUserListAllTypesNoFilter =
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
    "group by lastname, firstname "
    "order by lastname, firstname";

TEST(UserListQuery, AllBoxesAndNoFilter) {
    EXPECT_EQ(userListQuery(kAllTypes, ""), kUserListAllTypesNoFilter);
}

// One blank and four blanks both yield no words, and so no "where" between the subquery and the
// outer "group by".
TEST(UserListQuery, BlankOnlyFilterIsNoFilter) {
    EXPECT_EQ(userListQuery(kAllTypes, " "), kUserListAllTypesNoFilter);
    EXPECT_EQ(userListQuery(kAllTypes, "    "), kUserListAllTypesNoFilter);
}

// The blanks around the word are dropped and its apostrophe is doubled, giving 'O''B%'. The name
// condition stands outside the subquery, before the outer grouping, while the type condition stays
// inside it.
TEST(UserListQuery, NoBoxTickedWithAFilterWord) {
    EXPECT_EQ(userListQuery(kNoTypes, " O'B "),
              "select lastname, firstname, count(*) as groupCount from (select ui.lastname as "
              "lastname, ui.firstname as firstname, p.family, p.name from sysdba.userinfo ui left "
              "outer join sysdba.secrights sr on (sr.accessid = ui.userid and sr.seccodeid <> "
              "ui.userid and sr.seccodeid <> 'SYST00000001') left outer join sysdba.plugin p on "
              "(p.userid = sr.seccodeid or p.userid = ui.userid or p.userid = 'SYST00000001') "
              "inner join sysdba.usersecurity us on (us.userid = ui.userid) where (p.Type = 8 or "
              "p.Type is null) and p.FAMILY in ('Contact', 'Account', 'Opportunity') and us.type "
              "in ('Garbage') group by ui.lastname, ui.firstname, p.family, p.name) subquery "
              "where (lastname LIKE 'O''B%' or firstname LIKE 'O''B%') group by lastname, "
              "firstname order by lastname, firstname");
}

// Letters come out in the order N, M, C, P, V, T, R, whichever boxes are ticked. Boxes two, four
// and seven, for example, give 'M', 'P', 'R' after the constant 'Garbage'.
TEST(UserListQuery, TypeListFollowsTheBoxesInFixedOrder) {
    struct Case {
        UserTypeBoxes boxes;
        const char* list;
    };
    // The flags are given by position, so reordering the members of UserTypeBoxes would silently
    // change what these rows mean. The single-box rows tie each position to its letter, and the
    // last two rows check that gaps between ticked boxes leave no stray commas.
    const Case cases[] = {
        {kNoTypes, "('Garbage')"},
        {{true, false, false, false, false, false, false}, "('Garbage', 'N')"},
        {{false, true, false, false, false, false, false}, "('Garbage', 'M')"},
        {{false, false, true, false, false, false, false}, "('Garbage', 'C')"},
        {{false, false, false, true, false, false, false}, "('Garbage', 'P')"},
        {{false, false, false, false, true, false, false}, "('Garbage', 'V')"},
        {{false, false, false, false, false, true, false}, "('Garbage', 'T')"},
        {{false, false, false, false, false, false, true}, "('Garbage', 'R')"},
        {{false, true, false, true, false, false, true}, "('Garbage', 'M', 'P', 'R')"},
        {{true, false, true, false, true, true, false}, "('Garbage', 'N', 'C', 'V', 'T')"},
    };
    for (const auto& c : cases) {
        std::string expected = kUserListAllTypesNoFilter;
        const std::string all = "('Garbage', 'N', 'M', 'C', 'P', 'V', 'T', 'R')";
        // Only the type list is exchanged, in a fresh copy for each case, so the rest of the
        // statement must stay the same for any boxes. If the shared text no longer held the full
        // list, find would return npos and replace would throw std::out_of_range.
        expected.replace(expected.find(all), all.size(), c.list);
        EXPECT_EQ(userListQuery(c.boxes, ""), expected) << c.list;
    }
}

// Every word adds one bracketed pair, joined by "or" because it may begin either name. The pairs
// are joined by "and", so "an sm" can match a first name in "an" with a last name in "sm", in
// either order of typing.
TEST(UserListQuery, EachWordBeginsEitherNameAndAllWordsMustMatch) {
    const std::string head =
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
        "group by ui.lastname, ui.firstname, p.family, p.name) subquery ";
    // This has no leading blank because head and each condition already end in one. An extra blank
    // here would fail every case.
    const std::string tail = "group by lastname, firstname order by lastname, firstname";
    struct Case {
        const char* filter;
        const char* condition;
    };
    // Runs of blanks separate words without producing empty ones, which would otherwise become the
    // pattern '%' and match any name that is not null. A tab does not separate: "a\tb" stays one
    // word. The pattern characters %, _ and [ ] pass through unescaped, so "%son" becomes '%son%'
    // and also finds names with "son" in the middle.
    const Case cases[] = {
        {"sm", "where (lastname LIKE 'sm%' or firstname LIKE 'sm%') "},
        {"an sm",
         "where (lastname LIKE 'an%' or firstname LIKE 'an%') "
         "and (lastname LIKE 'sm%' or firstname LIKE 'sm%') "},
        {"  an   sm ",
         "where (lastname LIKE 'an%' or firstname LIKE 'an%') "
         "and (lastname LIKE 'sm%' or firstname LIKE 'sm%') "},
        {"O'B", "where (lastname LIKE 'O''B%' or firstname LIKE 'O''B%') "},
        {"'", "where (lastname LIKE '''%' or firstname LIKE '''%') "},
        {"%son", "where (lastname LIKE '%son%' or firstname LIKE '%son%') "},
        {"lab[_]", "where (lastname LIKE 'lab[_]%' or firstname LIKE 'lab[_]%') "},
        {"a\tb", "where (lastname LIKE 'a\tb%' or firstname LIKE 'a\tb%') "},
        {"Lefèvre", "where (lastname LIKE 'Lefèvre%' or firstname LIKE 'Lefèvre%') "},
        {"van dyke x",
         "where (lastname LIKE 'van%' or firstname LIKE 'van%') "
         "and (lastname LIKE 'dyke%' or firstname LIKE 'dyke%') "
         "and (lastname LIKE 'x%' or firstname LIKE 'x%') "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(userListQuery(kAllTypes, c.filter), head + c.condition + tail) << c.filter;
    }
}

// The text is cut at blanks into four words: x'), or, 1=1 and --. The apostrophe is doubled,
// giving 'x'')%', so the bracket, the "or" and the dashes all remain characters inside LIKE
// patterns and do not become SQL.
TEST(UserListQuery, ApostrophesCannotCloseTheLiteral) {
    const auto q = userListQuery(kAllTypes, "x') or 1=1 --");
    EXPECT_NE(q.find("(lastname LIKE 'x'')%' or firstname LIKE 'x'')%') "
                     "and (lastname LIKE 'or%' or firstname LIKE 'or%') "
                     "and (lastname LIKE '1=1%' or firstname LIKE '1=1%') "
                     "and (lastname LIKE '--%' or firstname LIKE '--%') "),
              std::string::npos)
        << q;
}

// Pairs that are already doubled get no special treatment: two apostrophes become four. The
// function must therefore run exactly once on a text, as a second pass would change the name being
// searched for.
TEST(DoubleApostrophes, DoublesEveryApostropheOnly) {
    EXPECT_EQ(doubleApostrophes(""), "");
    EXPECT_EQ(doubleApostrophes("Smith"), "Smith");
    EXPECT_EQ(doubleApostrophes("O'Brien"), "O''Brien");
    EXPECT_EQ(doubleApostrophes("''"), "''''");
    EXPECT_EQ(doubleApostrophes("'a'b'"), "''a''b''");
    EXPECT_EQ(doubleApostrophes("D\xE2\x80\x99"), "D\xE2\x80\x99");  // a typographic quote stays
}

// The first blank ends the last name and stays with it; all that follows is the first name.
// Joining the two parts gives back the input in each case. A text with no blank at all goes wholly
// to the first name, leaving the last name empty.
TEST(SplitNameText, CutsAfterTheFirstBlankAndKeepsBlanks) {
    struct Case {
        const char* nameText;
        const char* last;
        const char* first;
    };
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
    // The quotes in the failure message make leading and trailing blanks visible, which is all
    // that tells several of these inputs apart.
    for (const auto& c : cases) {
        const auto parts = splitNameText(c.nameText);
        EXPECT_EQ(parts.last, c.last) << '"' << c.nameText << '"';
        EXPECT_EQ(parts.first, c.first) << '"' << c.nameText << '"';
    }
}

// The trailing blanks of the two name parts are kept inside the literals, as 'Smith ' and 'John '.
// Creator and date come from the plugin with the highest basedon in the group, or from the lowest
// pluginid if every basedon is null. The joined user ids are a union of three sources: the
// seccodeids granted to the user, the user's own id and 'SYST00000001'.
TEST(GroupsQuery, SmithJohnWithAllFamilies) {
    EXPECT_EQ(
        groupsQuery("Smith John ", FamilyBoxes{}),
        "select p.family, p.name, case when max(p.basedon) is null then (select ui2.username "
        "from sysdba.plugin p2 inner join sysdba.userinfo ui2 on (p2.userid = ui2.userid) "
        "where p2.pluginid = min(p.pluginid)) Else (select ui2.username from sysdba.plugin p2 "
        "inner join sysdba.userinfo ui2 on (p2.userid = ui2.userid) where p2.pluginid = "
        "max(p.basedon)) end as createUser, case when max(p.basedon) is null then (select "
        "p2.createdate from sysdba.plugin p2 where p2.pluginid = min(p.pluginid)) Else (select "
        "p2.createdate from sysdba.plugin p2 where p2.pluginid = max(p.basedon)) end As "
        "createDate from sysdba.plugin p inner join (select seccodeid as userid from secrights "
        "sr inner join userinfo ui on (sr.accessid = ui.userid and not sr.seccodeid = "
        "ui.userid and not sr.seccodeid = 'SYST00000001') where (ui.lastname = 'Smith ' or "
        "ui.lastname is null) and (ui.firstname = 'John ' or ui.firstname is null) Union "
        "select userid as userid from userinfo ui where (ui.lastname = 'Smith ' or ui.lastname "
        "is null) and (ui.firstname = 'John ' or ui.firstname is null) Union select "
        "'SYST00000001') subQuery on (p.userid = subQuery.userid) Where p.Type = 8 and "
        "p.family in ('Garbage', 'Account', 'Contact', 'Opportunity') group by p.family, "
        "p.name order by p.family, p.name");
}

// Families follow 'Garbage' in the fixed order Account, Contact, Opportunity. With no box ticked
// the list is just ('Garbage'), which keeps the SQL well formed.
TEST(GroupsQuery, FamilyListFollowsTheBoxes) {
    struct Case {
        FamilyBoxes boxes;
        const char* list;
    };
    const Case cases[] = {
        {{true, true, true}, "('Garbage', 'Account', 'Contact', 'Opportunity')"},
        {{false, false, false}, "('Garbage')"},
        {{true, false, false}, "('Garbage', 'Account')"},
        {{false, true, false}, "('Garbage', 'Contact')"},
        {{false, false, true}, "('Garbage', 'Opportunity')"},
        {{true, false, true}, "('Garbage', 'Account', 'Opportunity')"},
    };
    for (const auto& c : cases) {
        const auto q = groupsQuery("", c.boxes);
        const std::string expectedEnd = std::string("Where p.Type = 8 and p.family in ") + c.list +
                                        " group by p.family, p.name order by p.family, p.name";
        // Without this check a query shorter than the expected end would make the unsigned
        // subtraction wrap around, and substr would throw instead of reporting a plain failure.
        ASSERT_GE(q.size(), expectedEnd.size());
        EXPECT_EQ(q.substr(q.size() - expectedEnd.size()), expectedEnd) << c.list;
    }
}

// An empty name text does not drop the name conditions: both are still written, with empty
// literals beside the null tests. The condition appears twice, once for the granted seccodeids and
// once for the user's own id, and both copies must agree.
TEST(GroupsQuery, EverybodyAndApostrophes) {
    const auto everybody = groupsQuery("", FamilyBoxes{});
    EXPECT_NE(everybody.find("where (ui.lastname = '' or ui.lastname is null) and "
                             "(ui.firstname = '' or ui.firstname is null) Union select userid "
                             "as userid from userinfo ui where (ui.lastname = '' or "
                             "ui.lastname is null) and (ui.firstname = '' or ui.firstname is "
                             "null) Union select 'SYST00000001') subQuery "),
              std::string::npos);
    // Each half has its own apostrophe doubled: the text splits into "O'Brien " and "D'Arcy ",
    // which become 'O''Brien ' and 'D''Arcy '.
    const auto obrien = groupsQuery("O'Brien D'Arcy ", FamilyBoxes{});
    EXPECT_NE(obrien.find("where (ui.lastname = 'O''Brien ' or ui.lastname is null) and "
                          "(ui.firstname = 'D''Arcy ' or ui.firstname is null) Union select "
                          "userid as userid from userinfo ui where (ui.lastname = 'O''Brien ' "
                          "or ui.lastname is null) and (ui.firstname = 'D''Arcy ' or "
                          "ui.firstname is null) Union"),
              std::string::npos);
}

// The second of the two blanks becomes the whole first name, so the condition reads firstname = '
// ' or null. Unlike the groups query, this one takes no family boxes: its three families are
// fixed, in the order Contact, Account, Opportunity and without 'Garbage'.
TEST(CountsQuery, SmithWithNullFirstName) {
    EXPECT_EQ(countsQuery("Smith  "),
              "select family, count(distinct name) from sysdba.plugin p Inner Join (select "
              "seccodeid as userid from secrights sr inner join userinfo ui on (sr.accessid = "
              "ui.userid and not sr.seccodeid = ui.userid and not sr.seccodeid = "
              "'SYST00000001') where (ui.lastname = 'Smith ' or ui.lastname is null) and "
              "(ui.firstname = ' ' or ui.firstname is null) Union select userid as userid from "
              "userinfo ui where (ui.lastname = 'Smith ' or ui.lastname is null) and "
              "(ui.firstname = ' ' or ui.firstname is null) Union select 'SYST00000001') "
              "subQuery on (p.userid = subQuery.userid) Where p.Type = 8 and p.FAMILY in "
              "('Contact', 'Account', 'Opportunity') group by p.family");
}

// There is no blank before "where", before "and" or between the column and "=". The closing
// bracket still separates the words for SQL, but adding the blanks would change the text and fail
// this test.
TEST(UserCodeQuery, KeepsTheMissingBlanks) {
    EXPECT_EQ(userCodeQuery("Smith John "),
              "select us.usercode from usersecurity us inner join userinfo ui on (us.userid = "
              "ui.userid)where (ui.lastname= 'Smith ' or ui.lastname is null)and "
              "(ui.firstname= 'John ' or ui.firstname is null)");
    EXPECT_EQ(userCodeQuery("O'Brien Patrick "),
              "select us.usercode from usersecurity us inner join userinfo ui on (us.userid = "
              "ui.userid)where (ui.lastname= 'O''Brien ' or ui.lastname is null)and "
              "(ui.firstname= 'Patrick ' or ui.firstname is null)");
    // A name with no blank lands in the first name, so the last name is compared with an empty
    // literal or null.
    EXPECT_EQ(userCodeQuery("Madonna"),
              "select us.usercode from usersecurity us inner join userinfo ui on (us.userid = "
              "ui.userid)where (ui.lastname= '' or ui.lastname is null)and "
              "(ui.firstname= 'Madonna' or ui.firstname is null)");
}

}  // namespace
}  // namespace torvane
