// The routes against the group view on the embedded engine: for every name
// the group view can be asked for, the groups with a route are exactly the
// group view's rows; every user's routes from the paged walk over all users
// are that user's rows of the named statement; the reverse lookup of every
// group lists exactly the users who reach it, each of whom has it in the
// group view; the everyone groups are the groups reached by the everyone
// route. On generated databases with awkward users added and on the
// hand-written fixtures.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "database/sqlite_script.h"
#include "database/tsql_collation.h"
#include "demo/crm_schema.h"
#include "demo/generator_output.h"
#include "visibility/queries.h"
#include "visibility/routes.h"
#include "visibility/user_list.h"
#include "tests/visibility/database_cases.h"
#include "tests/visibility/fixture_db.h"

namespace torvane {
namespace {

using testing::readTextFile;
using testing::TempDir;

using testing::TsqlLess;
using testing::withSchema;
using Database = testing::DatabaseCase;
using GroupSet = std::set<GroupKey, TsqlLess>;
using UserSet = std::set<std::string, TsqlLess>;

std::string text(const GroupSet& groups) {
    std::string t;
    for (const auto& g : groups) t += "[" + g.family + "/" + g.name + "] ";
    return t;
}

std::string generated(const GeneratorSizes& sizes) {
    return generatorScript(TORVANE_DEMO_GENERATOR, sizes) +
           readTextFile(std::string(TORVANE_QUERIES_FIXTURE_DIR) + "/awkward_users.sql");
}

class RoutesAgreeWithTheGroupView : public ::testing::TestWithParam<Database> {
  protected:
    void SetUp() override {
        const std::string file = dir_.path() + "/db.sqlite";
        buildSqliteDatabaseFromScript(GetParam().script(), file);
        conn_ = createConnection();
        conn_->Open("Provider=SQLOLEDB.1;Data Source=sqlite:" + file);
        conn_->setCommandTimeout(0);
    }

    GroupSet groupView(const NameParts& name) {
        GroupSet groups;
        for (auto rs = conn_->Execute(groupsQuery(name, FamilyBoxes{})); !rs->atEOF();
             rs->MoveNext())
            groups.insert({fieldText(rs->Fields("family")), fieldText(rs->Fields("name"))});
        return groups;
    }

    // The names the group view is asked for: every user's, as a chosen entry
    // gives them, and the empty one of "Everybody"; and each user's entry.
    std::vector<NameParts> names() {
        std::vector<NameParts> all{NameParts{}};
        for (auto rs = conn_->Execute("select userid, lastname, firstname from sysdba.userinfo");
             !rs->atEOF(); rs->MoveNext()) {
            all.push_back(
                chosenNames("", rowNames(rs->Fields("lastname"), rs->Fields("firstname"))));
            entryOf_.emplace(fieldText(rs->Fields("userid")), all.back());
        }
        return all;
    }

    std::map<std::string, NameParts, TsqlLess> entryOf_;
    TempDir dir_;
    std::unique_ptr<Connection> conn_;
};

TEST_P(RoutesAgreeWithTheGroupView, ForEveryNameUserAndGroup) {
    Connection& conn = *conn_;

    // Every user's routes, through the paged walk; small pages so that the
    // fixtures take several.
    std::map<std::string, std::vector<RouteRow>, TsqlLess> byUser;
    long walked = 0;
    forEachRouteOfAllUsers(
        conn, true, [&](const RouteRow& r) { byUser[r.userid].push_back(r); },
        [&](long done) { walked = done; }, 7);
    long users = 0;
    for (auto rs = conn.Execute("select count(*) from sysdba.userinfo"); !rs->atEOF();
         rs->MoveNext())
        users = std::stol(fieldText(rs->Fields(0)));
    EXPECT_EQ(walked, users);

    // Per name: the groups reached are the group view's rows, and each user's
    // routes are those the walk gave that user.
    int namesWithGroups = 0;
    UserSet usersSeen;
    for (const NameParts& name : names()) {
        const auto where = ::testing::Message()
                           << "name [" << name.last << "|" << name.first << "]";
        RouteSelection named;
        named.users = namedUsersCondition(name);
        std::map<std::string, std::vector<RouteRow>, TsqlLess> perUser;
        GroupSet reached;
        forEachRoute(conn, routesQuery(named), [&](const RouteRow& r) {
            perUser[r.userid].push_back(r);
            reached.insert({r.family, r.name});
        });
        // "Everybody" holds SYST00000001's groups even where no user lacks a
        // name: they are every user's.
        if (name.last.empty() && name.first.empty())
            for (auto rs = conn.Execute(everyoneGroupsQuery()); !rs->atEOF(); rs->MoveNext())
                reached.insert({fieldText(rs->Fields("family")), fieldText(rs->Fields("name"))});
        const GroupSet view = groupView(name);
        EXPECT_EQ(text(reached), text(view)) << where;
        namesWithGroups += view.empty() ? 0 : 1;
        for (const auto& [userid, rows] : perUser) {
            usersSeen.insert(userid);
            const auto& walkedRows = byUser[userid];
            ASSERT_EQ(rows.size(), walkedRows.size()) << where << ", user " << userid;
            for (size_t i = 0; i < rows.size(); ++i) {
                EXPECT_TRUE(tsqlCompare(rows[i].family, walkedRows[i].family) == 0 &&
                            tsqlCompare(rows[i].name, walkedRows[i].name) == 0 &&
                            rows[i].route == walkedRows[i].route &&
                            tsqlCompare(rows[i].viaId, walkedRows[i].viaId) == 0)
                    << where << ", user " << userid << ", row " << i;
            }
        }
    }
    // Every user the walk found is some name's user.
    for (const auto& [userid, rows] : byUser) EXPECT_TRUE(usersSeen.count(userid)) << userid;
    EXPECT_GT(namesWithGroups, 3);

    // Per group: the reverse lookup lists exactly the users who reach it,
    // and the group is in each one's group view.
    std::map<GroupKey, UserSet, TsqlLess> reachedBy;
    for (const auto& [userid, rows] : byUser)
        for (const auto& r : rows) reachedBy[{r.family, r.name}].insert(userid);
    for (const auto& [group, expected] : reachedBy) {
        const auto where = ::testing::Message() << "group " << group.family << "/" << group.name;
        RouteSelection reverse;
        reverse.group = group;
        UserSet listed;
        forEachRoute(conn, routesQuery(reverse), [&](const RouteRow& r) {
            listed.insert(r.userid);
            ASSERT_TRUE(entryOf_.count(r.userid)) << r.userid;
            EXPECT_TRUE(groupView(entryOf_.at(r.userid)).count(group))
                << where << ", user " << r.userid;
        });
        EXPECT_TRUE(listed == expected) << where;
    }

    // The everyone groups are those some user reaches by the everyone route.
    GroupSet everyone;
    for (auto rs = conn.Execute(everyoneGroupsQuery()); !rs->atEOF(); rs->MoveNext())
        everyone.insert({fieldText(rs->Fields("family")), fieldText(rs->Fields("name"))});
    GroupSet byEveryoneRoute;
    for (const auto& [userid, rows] : byUser)
        for (const auto& r : rows)
            if (r.route == Route::Everyone) byEveryoneRoute.insert({r.family, r.name});
    EXPECT_EQ(text(everyone), text(byEveryoneRoute));

    // A user typed by usercode gets that user's routes among the answer.
    for (auto rs = conn.Execute("select userid, usercode from sysdba.usersecurity "
                                "where usercode is not null");
         !rs->atEOF(); rs->MoveNext()) {
        const std::string userid = fieldText(rs->Fields("userid"));
        RouteSelection typed;
        typed.users = typedUserCondition(fieldText(rs->Fields("usercode")));
        size_t rows = 0;
        forEachRoute(conn, routesQuery(typed), [&](const RouteRow& r) {
            rows += tsqlCompare(r.userid, userid) == 0 ? 1 : 0;
        });
        EXPECT_EQ(rows, byUser[userid].size()) << "usercode of " << userid;
    }

    // Read from the users' rows first, some users' routes to one group are
    // the same rows, spelled alike, in the same order.
    GroupSet reached;
    std::vector<std::string> ids;
    for (const auto& [userid, rows] : byUser) {
        ids.push_back(userid);
        for (const auto& r : rows) reached.insert({r.family, r.name});
    }
    const auto rowsOf = [&](const RouteSelection& s) {
        std::vector<std::string> rows;
        forEachRoute(conn, routesQuery(s), [&](const RouteRow& r) {
            rows.push_back(r.lastname + "|" + r.firstname + "|" + r.usercode + "|" + r.type + "|" +
                           r.userid + "|" + r.family + "|" + r.name + "|" + routeName(r.route) +
                           "|" + r.viaId + "|" + r.viaName);
        });
        return rows;
    };
    std::size_t compared = 0;
    for (const auto& group : reached) {
        for (std::size_t from = 0; from < ids.size(); from += 3) {
            std::string some;
            for (std::size_t i = from; i < std::min(ids.size(), from + 3); ++i)
                some += (some.empty() ? "" : ", ") + tsqlLiteral(ids[i]);
            for (const bool everyone : {false, true}) {
                RouteSelection s;
                s.users = "ui.userid in (" + some + ")";
                s.group = group;
                s.everyone = everyone;
                const auto expected = rowsOf(s);
                s.usersFirst = true;
                EXPECT_EQ(rowsOf(s), expected) << group.family << "/" << group.name << " " << some;
                compared += expected.size();
            }
        }
        if (compared > 3000) break;
    }
    EXPECT_GT(compared, 0u);

    // Through some owners only: the rows of those owners, as they were.
    for (const auto& [userid, rows] : byUser) {
        UserSet owners;
        for (std::size_t i = 0; i < rows.size(); i += 2) owners.insert(rows[i].viaId);
        std::string list;
        for (const auto& o : owners) list += (list.empty() ? "" : ", ") + tsqlLiteral(o);
        for (const bool usersFirst : {false, true}) {
            RouteSelection s;
            s.users = "ui.userid = " + tsqlLiteral(userid);
            s.usersFirst = usersFirst;
            std::vector<std::string> expected;
            const auto all = rowsOf(s);
            for (std::size_t i = 0; i < all.size(); ++i) {
                const std::string via = all[i].substr(0, all[i].rfind('|'));
                if (owners.count(via.substr(via.rfind('|') + 1))) expected.push_back(all[i]);
            }
            s.owners = "p.userid in (" + list + ")";
            EXPECT_EQ(rowsOf(s), expected) << userid;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Databases, RoutesAgreeWithTheGroupView,
    ::testing::Values(
        Database{"generated_seed1",
                 [] {
                     return generated({20, 80, 30, 1});
                 }},
        Database{"generated_seed2",
                 [] {
                     return generated({40, 150, 60, 2});
                 }},
        Database{"queries_fixture",
                 [] { return withSchema(TORVANE_QUERIES_FIXTURE_DIR "/fixture.sql"); }},
        Database{"window_fixture",
                 [] { return withSchema(TORVANE_MAINWINDOW_FIXTURE_DIR "/window_fixture.sql"); }},
        Database{"awkward_names",
                 [] { return withSchema(TORVANE_MAINWINDOW_FIXTURE_DIR "/awkward_names.sql"); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace torvane
