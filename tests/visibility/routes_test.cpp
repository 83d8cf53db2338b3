// The routes statements go to the server as they are built: each is checked
// once, character for character, against a text written out by hand. What
// they find is shown by the consistency test on the embedded engine.
#include "visibility/routes.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

// The three branches for one user named O'Brien and one group, in name order.
TEST(RoutesQuery, ExactTextForOneGroupWithEveryone) {
    // The everyone flag and the order stay at their defaults here. The expected text has the
    // everyone branch and sorts by last name, so this test pins those defaults too.
    RouteSelection s;
    // The users member is SQL text, not a value: the caller has already doubled the quote, and the
    // text goes unchanged into the where clause of the three route branches. The parentheses put
    // around it matter, because a condition such as typedUserCondition's has an "or" at its top
    // level. As "and" binds tighter, a bare "or" would let rows past the type, family and group
    // tests.
    s.users = "ui.lastname = 'O''Brien'";
    // Unlike the users condition, the group is given as plain values that the builder quotes
    // itself, so Bob's list becomes 'Bob''s list'. A caller must not double the quote beforehand.
    s.group = GroupKey{"Account", "Bob's list"};
    // The rank column gives the order own, team, everyone; sorting on the route word would put
    // everyone first. Two plugin rows with the same name and owner fold into one in the group by,
    // and max keeps via_name out of the grouping, so differing descriptions of one owner do not
    // split a route. The team branch skips the user's own id and SYST00000001, which the other two
    // branches cover; otherwise an own group could come out a second time as a team route. The
    // left join keeps users who have no usersecurity row.
    EXPECT_EQ(routesQuery(s),
              "select ui.lastname, ui.firstname, us.usercode, us.type, ui.userid, "
              "r.family, r.name, r.route, r.via_id, r.via_name "
              "from (select rr.viewer, rr.family, rr.name, rr.rank, rr.route, rr.via_id, "
              "max(rr.via_name) as via_name from ("
              "select ui.userid as viewer, p.family, coalesce(p.name, '') as name, 1 as rank, "
              "'own' as route, "
              "ui.userid as via_id, coalesce(ui.username, ui.userid) as via_name "
              "from sysdba.userinfo ui "
              "inner join sysdba.plugin p on (p.userid = ui.userid) "
              "where p.Type = 8 and p.family in ('Account', 'Contact', 'Opportunity') "
              "and p.family = 'Account' and p.name = 'Bob''s list' "
              "and (ui.lastname = 'O''Brien') "
              "union all "
              "select ui.userid, p.family, coalesce(p.name, ''), 2, 'team', sr.seccodeid, "
              "coalesce(case when sc.seccodedesc <> '' then sc.seccodedesc end, sr.seccodeid) "
              "from sysdba.userinfo ui "
              "inner join sysdba.secrights sr "
              "on (sr.accessid = ui.userid and not sr.seccodeid = ui.userid and not sr.seccodeid = "
              "'SYST00000001') "
              "inner join sysdba.plugin p on (p.userid = sr.seccodeid) "
              "left outer join sysdba.seccodes sc on (sc.seccodeid = sr.seccodeid) "
              "where p.Type = 8 and p.family in ('Account', 'Contact', 'Opportunity') "
              "and p.family = 'Account' and p.name = 'Bob''s list' "
              "and (ui.lastname = 'O''Brien') "
              "union all "
              "select ui.userid, p.family, coalesce(p.name, ''), 3, 'everyone', p.userid, "
              "coalesce(case when sc.seccodedesc <> '' then sc.seccodedesc end, p.userid) "
              "from sysdba.userinfo ui "
              "inner join sysdba.plugin p on (p.userid = 'SYST00000001') "
              "left outer join sysdba.seccodes sc on (sc.seccodeid = p.userid) "
              "where p.Type = 8 and p.family in ('Account', 'Contact', 'Opportunity') "
              "and p.family = 'Account' and p.name = 'Bob''s list' "
              "and (ui.lastname = 'O''Brien') "
              "union all select ui.userid, p.family, p.name, 0, '', p.userid, null "
              "from sysdba.userinfo ui inner join sysdba.plugin p on (p.userid = ui.userid) "
              "where 1 = 0 "
              ") rr group by rr.viewer, rr.family, rr.name, rr.rank, rr.route, rr.via_id) r "
              "inner join sysdba.userinfo ui on (ui.userid = r.viewer) "
              "left outer join sysdba.usersecurity us on (us.userid = ui.userid) "
              "order by ui.lastname, ui.firstname, ui.userid, r.family, r.name, r.rank, r.via_id");
}

// Every user, every group, no everyone branch, in id order.
TEST(RoutesQuery, ExactTextForAllUsersWithoutEveryone) {
    // With neither users nor group set, the matching "and" clauses are left out altogether instead
    // of being written as tests that are always true.
    RouteSelection s;
    // Switching everyone off drops the third branch, but the team branch still excludes
    // SYST00000001. A user granted that code therefore does not get its groups back as team
    // routes.
    s.everyone = false;
    // Id order is the order of the paged walk over all users, which lets the single statement's
    // rows be compared with the walk's one by one. The family, name, rank and via_id keys stay
    // behind the id, so several routes to one group keep a fixed order.
    s.order = RouteSelection::Order::ByUserId;
    EXPECT_EQ(routesQuery(s),
              "select ui.lastname, ui.firstname, us.usercode, us.type, ui.userid, "
              "r.family, r.name, r.route, r.via_id, r.via_name "
              "from (select rr.viewer, rr.family, rr.name, rr.rank, rr.route, rr.via_id, "
              "max(rr.via_name) as via_name from ("
              "select ui.userid as viewer, p.family, coalesce(p.name, '') as name, 1 as rank, "
              "'own' as route, "
              "ui.userid as via_id, coalesce(ui.username, ui.userid) as via_name "
              "from sysdba.userinfo ui "
              "inner join sysdba.plugin p on (p.userid = ui.userid) "
              "where p.Type = 8 and p.family in ('Account', 'Contact', 'Opportunity') "
              "union all "
              "select ui.userid, p.family, coalesce(p.name, ''), 2, 'team', sr.seccodeid, "
              "coalesce(case when sc.seccodedesc <> '' then sc.seccodedesc end, sr.seccodeid) "
              "from sysdba.userinfo ui "
              "inner join sysdba.secrights sr "
              "on (sr.accessid = ui.userid and not sr.seccodeid = ui.userid and not "
              "sr.seccodeid = 'SYST00000001') "
              "inner join sysdba.plugin p on (p.userid = sr.seccodeid) "
              "left outer join sysdba.seccodes sc on (sc.seccodeid = sr.seccodeid) "
              "where p.Type = 8 and p.family in ('Account', 'Contact', 'Opportunity') "
              "union all select ui.userid, p.family, p.name, 0, '', p.userid, null "
              "from sysdba.userinfo ui inner join sysdba.plugin p on (p.userid = ui.userid) "
              "where 1 = 0 "
              ") rr group by rr.viewer, rr.family, rr.name, rr.rank, rr.route, rr.via_id) r "
              "inner join sysdba.userinfo ui on (ui.userid = r.viewer) "
              "left outer join sysdba.usersecurity us on (us.userid = ui.userid) "
              "order by ui.userid, r.family, r.name, r.rank, r.via_id");
}

// The route branches turn a NULL name into '', so a group listed with an empty name may be stored
// either way. A key with an empty name has to find both, since in SQL a NULL never equals ''.
TEST(RoutesQuery, AnEmptyGroupNameAlsoMeansNull) {
    RouteSelection s;
    s.group = GroupKey{"Contact", ""};
    s.everyone = false;
    const auto q = routesQuery(s);
    // The searched piece runs on to "union all", which shows that the name test closes its branch
    // when no user condition is set. The parentheses keep its "or" from loosening the conditions
    // before it.
    EXPECT_NE(q.find("and p.family = 'Contact' and (p.name = '' or p.name is null) union all"),
              std::string::npos);
}

// The name is selected without coalesce and the grouping keeps NULL apart from '', so a family
// holding both would give two rows for what routes treat as one group. The subquery compares
// families: an empty name in Account does not hide a NULL name in Contact, and a family with just
// the NULL one still lists it.
TEST(EveryoneGroupsQuery, ExactTexts) {
    // A NULL name is left out where an empty one of that family stands for it.
    EXPECT_EQ(everyoneGroupsQuery(),
              "select p.family, p.name from sysdba.plugin p "
              "where p.userid = 'SYST00000001' and p.Type = 8 and p.family in ('Account', "
              "'Contact', 'Opportunity') "
              "and (p.name is not null or not exists (select 1 from sysdba.plugin p2 where "
              "p2.userid = 'SYST00000001' and p2.Type = 8 and p2.family = p.family and "
              "p2.name = '')) "
              "group by p.family, p.name order by p.family, p.name");
    // The key narrows the outer rows alone; the subquery that looks for an empty name stays as it
    // is.
    EXPECT_EQ(everyoneGroupsQuery(GroupKey{"Opportunity", "Q'4"}),
              "select p.family, p.name from sysdba.plugin p "
              "where p.userid = 'SYST00000001' and p.Type = 8 and p.family in ('Account', "
              "'Contact', 'Opportunity') and p.family = 'Opportunity' and p.name = 'Q''4' "
              "and (p.name is not null or not exists (select 1 from sysdba.plugin p2 where "
              "p2.userid = 'SYST00000001' and p2.Type = 8 and p2.family = p.family and "
              "p2.name = '')) "
              "group by p.family, p.name order by p.family, p.name");
}

// The two builders fit together: one finds where a page ends, the other selects the users up to
// there. With ids U1 to U4, a start of U1 and a size of 2, the first gives upTo U3 and users 2,
// and the range is above U1 up to and including U3. The lower end is exclusive and the upper
// inclusive, so neighbouring pages neither share a user nor skip one.
TEST(UserBatches, ExactTexts) {
    // An empty start means no lower bound. Past the last user the statement still returns one row,
    // with upTo NULL and users 0, as an aggregate without group by does.
    EXPECT_EQ(userBatchEndQuery("", 200),
              "select max(b.userid) as upTo, count(*) as users from ("
              "select userid, row_number() over (order by userid) as n from sysdba.userinfo "
              ") b where b.n <= 200");
    // The start is applied inside the subquery, before the rows are numbered. Each page therefore
    // counts from 1 again, and n <= 5 means the next five users after the start.
    EXPECT_EQ(userBatchEndQuery("U'1", 5),
              "select max(b.userid) as upTo, count(*) as users from ("
              "select userid, row_number() over (order by userid) as n from sysdba.userinfo "
              "where userid > 'U''1' ) b where b.n <= 5");
    EXPECT_EQ(userIdRangeCondition("", "U9"), "ui.userid <= 'U9'");
    EXPECT_EQ(userIdRangeCondition("U1", "U9"), "ui.userid > 'U1' and ui.userid <= 'U9'");
}

// The embedded engine's walk: the users of a batch with their columns, by
// the id's index; their routes without them, grouped once and handed on in
// the order of the grouping.
TEST(EmbeddedWalk, ExactTexts) {
    // The limit counts users correctly as long as usersecurity has at most one row for a user,
    // since the join would repeat the user otherwise.
    EXPECT_EQ(embeddedUserBatchQuery("", 100),
              "select ui.userid, ui.lastname, ui.firstname, us.usercode, us.type "
              "from sysdba.userinfo ui "
              "left outer join sysdba.usersecurity us on (us.userid = ui.userid) "
              "order by ui.userid limit 100");
    EXPECT_EQ(embeddedUserBatchQuery("U'1", 5),
              "select ui.userid, ui.lastname, ui.firstname, us.usercode, us.type "
              "from sysdba.userinfo ui "
              "left outer join sysdba.usersecurity us on (us.userid = ui.userid) "
              "where ui.userid > 'U''1' order by ui.userid limit 5");
    // These rows carry just the viewer's id, so the names and codes must come from the user batch;
    // both statements sort by user id, which lets the two be read side by side. Here seccodes is
    // joined before plugin, so the everyone branch has to compare it with the constant
    // 'SYST00000001', p.userid not being available yet. The sort repeats the grouping columns,
    // route included; that does not change the order against the server's, because a rank stands
    // for one route word.
    EXPECT_EQ(embeddedRoutesByViewerQuery(userIdRangeCondition("U1", "U9"), true),
              "select r.viewer, r.family, r.name, r.route, r.via_id, r.via_name "
              "from (select rr.viewer, rr.family, rr.name, rr.rank, rr.route, rr.via_id, "
              "max(rr.via_name) as via_name from ("
              "select ui.userid as viewer, p.family, coalesce(p.name, '') as name, 1 as rank, "
              "'own' as route, "
              "ui.userid as via_id, coalesce(ui.username, ui.userid) as via_name "
              "from sysdba.userinfo ui "
              "inner join sysdba.plugin p on (p.userid = ui.userid) "
              "where p.Type = 8 and p.family in ('Account', 'Contact', 'Opportunity') "
              "and (ui.userid > 'U1' and ui.userid <= 'U9') "
              "union all "
              "select ui.userid, p.family, coalesce(p.name, ''), 2, 'team', sr.seccodeid, "
              "coalesce(case when sc.seccodedesc <> '' then sc.seccodedesc end, sr.seccodeid) "
              "from sysdba.userinfo ui "
              "inner join sysdba.secrights sr "
              "on (sr.accessid = ui.userid and not sr.seccodeid = ui.userid and not "
              "sr.seccodeid = 'SYST00000001') "
              "left outer join sysdba.seccodes sc on (sc.seccodeid = sr.seccodeid) "
              "inner join sysdba.plugin p on (p.userid = sr.seccodeid) "
              "where p.Type = 8 and p.family in ('Account', 'Contact', 'Opportunity') "
              "and (ui.userid > 'U1' and ui.userid <= 'U9') "
              "union all "
              "select ui.userid, p.family, coalesce(p.name, ''), 3, 'everyone', p.userid, "
              "coalesce(case when sc.seccodedesc <> '' then sc.seccodedesc end, p.userid) "
              "from sysdba.userinfo ui "
              "left outer join sysdba.seccodes sc on (sc.seccodeid = 'SYST00000001') "
              "inner join sysdba.plugin p on (p.userid = 'SYST00000001') "
              "where p.Type = 8 and p.family in ('Account', 'Contact', 'Opportunity') "
              "and (ui.userid > 'U1' and ui.userid <= 'U9') "
              "union all select ui.userid, p.family, p.name, 0, '', p.userid, null "
              "from sysdba.userinfo ui inner join sysdba.plugin p on (p.userid = ui.userid) "
              "where 1 = 0 "
              ") rr group by rr.viewer, rr.family, rr.name, rr.rank, rr.route, rr.via_id "
              "order by rr.viewer, rr.family, rr.name, rr.rank, rr.route, rr.via_id) r "
              "order by r.viewer, r.family, r.name, r.rank, r.route, r.via_id");
}

// Last and first names may both contain blanks, so the typed text does not tell where one ends. A
// text with two blanks gives two cuts, plus the reading of the whole text as a last name without a
// first name, plus the usercode.
TEST(TypedUserCondition, UsercodeOrEveryCutAtABlank) {
    EXPECT_EQ(typedUserCondition("ASMITH"),
              "exists (select 1 from sysdba.usersecurity us2 where us2.userid = ui.userid "
              "and us2.usercode = 'ASMITH') "
              "or (ui.lastname = 'ASMITH' and (ui.firstname = '' or ui.firstname is null))");
    // The quote is doubled in whichever part it lands in, after the text has been cut. The result
    // has "or" at its top level, so it needs parentheses before it is joined to another condition.
    EXPECT_EQ(typedUserCondition("Van Dyke O'Ann"),
              "exists (select 1 from sysdba.usersecurity us2 where us2.userid = ui.userid "
              "and us2.usercode = 'Van Dyke O''Ann') "
              "or (ui.lastname = 'Van' and ui.firstname = 'Dyke O''Ann') "
              "or (ui.lastname = 'Van Dyke' and ui.firstname = 'O''Ann') "
              "or (ui.lastname = 'Van Dyke O''Ann' and (ui.firstname = '' or ui.firstname is "
              "null))");
    // A cut at the leading blank leaves an empty last name, which has to match NULL as well. The
    // blank at the cut is dropped, giving 'Ann', while the usercode and whole-name tests keep it
    // as ' Ann'.
    EXPECT_EQ(typedUserCondition(" Ann"),
              "exists (select 1 from sysdba.usersecurity us2 where us2.userid = ui.userid "
              "and us2.usercode = ' Ann') "
              "or ((ui.lastname = '' or ui.lastname is null) and ui.firstname = 'Ann') "
              "or (ui.lastname = ' Ann' and (ui.firstname = '' or ui.firstname is null))");
}

// The embedded engine's form: the same cuts, as a list of ids it fills
// through its indexes.
TEST(TypedUserCondition, EmbeddedFormListsTheIdsOfTheSameTests) {
    // A user who matches by both usercode and name is listed twice by the union all, which does no
    // harm inside "in": the outer row still comes once.
    EXPECT_EQ(typedUserCondition("Van O'Ann", SqlDialect::EmbeddedSqlite),
              "ui.userid in (select us2.userid from sysdba.usersecurity us2 "
              "where us2.usercode = 'Van O''Ann' "
              "union all select ui2.userid from sysdba.userinfo ui2 where "
              "(ui2.lastname = 'Van' and ui2.firstname = 'O''Ann') "
              "or (ui2.lastname = 'Van O''Ann' and (ui2.firstname = '' or ui2.firstname is "
              "null)))");
}

// Later slashes belong to the name, so a group whose name contains one can still be addressed.
TEST(GroupKeys, CutAtTheFirstSlash) {
    const auto key = parseGroupKey("Account/East/West");
    // The assertion stops the test before the key is dereferenced, which must not happen when
    // parsing gave none.
    ASSERT_TRUE(key);
    EXPECT_EQ(key->family, "Account");
    EXPECT_EQ(key->name, "East/West");
    // Text without a slash gives no key, not a key with an empty name, which would ask for the
    // groups whose name is empty or NULL.
    EXPECT_FALSE(parseGroupKey("Account"));
}

// The statements fall back to the owner's id when there is no description, so a viaName equal to
// viaId means the team has no name of its own. The text then gives the id once, not "team X (X)".
TEST(RouteText, NamesTheTeamByItsDescriptionElseItsId) {
    RouteRow r;
    r.route = Route::Team;
    r.viaId = "F6UJ9A000003";
    r.viaName = "Sales East";
    EXPECT_EQ(routeText(r), "team Sales East (F6UJ9A000003)");
    r.viaName = "F6UJ9A000003";
    EXPECT_EQ(routeText(r), "team F6UJ9A000003");
    // The via fields still hold the team's id from above, and the text for the other two routes
    // ignores them.
    r.route = Route::Own;
    EXPECT_EQ(routeText(r), "own");
    r.route = Route::Everyone;
    EXPECT_EQ(routeText(r), "everyone");
}

}  // namespace
}  // namespace torvane
