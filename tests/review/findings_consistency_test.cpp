// The review's findings against the routes themselves: on generated
// databases with the awkward rows (ids differing by a trailing blank or by
// letter case, NULL and empty names, grants of SYST00000001 and of own ids,
// groups of one name with several owners) and the review's own fixture rows,
// every finding is worked out again here from every user's routes, everyone's
// included, read one by one, and the plugin rows, held in sets compared as the
// server compares text.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "database/sqlite_script.h"
#include "database/tsql_collation.h"
#include "demo/crm_schema.h"
#include "demo/generator_output.h"
#include "review/findings.h"
#include "review/review_report.h"
#include "tests/visibility/database_cases.h"
#include "tests/visibility/fixture_db.h"
#include "visibility/routes.h"
#include "visibility/user_list.h"

namespace torvane::review {
namespace {

using testing::readTextFile;
using testing::TempDir;

using testing::TsqlLess;
using Database = testing::DatabaseCase;
using UserSet = std::set<std::string, TsqlLess>;
using GroupSet = std::set<GroupKey, TsqlLess>;

// Equal under the sets' own comparison, whatever the spelling each holds.
template <class Set>
bool sameKeys(const Set& a, const Set& b) {
    if (a.size() != b.size()) return false;
    for (const auto& k : a)
        if (!b.count(k)) return false;
    return true;
}

template <class Map>
bool sameMaps(const Map& a, const Map& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [k, v] : a) {
        const auto other = b.find(k);
        if (other == b.end()) return false;
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, long>) {
            if (other->second != v) return false;
        } else if (!sameKeys(v, other->second)) {
            return false;
        }
    }
    return true;
}

std::string keyText(const GroupKey& g) {
    return g.family + "/" + g.name;
}

std::string generated(const GeneratorSizes& sizes) {
    return generatorScript(TORVANE_DEMO_GENERATOR, sizes) +
           readTextFile(std::string(TORVANE_QUERIES_FIXTURE_DIR) + "/awkward_users.sql") +
           readTextFile(std::string(TORVANE_REVIEW_SOURCE_DIR) + "/review_fixture.sql");
}

// A generated database with the owners easiest to miscount: the user
// SYST00000001, who reaches every everyone row as its own too, one of them
// beside a code's row of the same name; and rows whose owner is NULL, alone
// or beside a user's.
std::string awkwardOwners() {
    return generated({30, 120, 40, 4}) +
           "INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES "
           "('SYST00000001', 'admin', 'Admin', '')\nGO\n"
           "INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES "
           "('SYST00000001', 'ADMIN', 'W')\nGO\n"
           "INSERT INTO sysdba.seccodes (seccodeid, seccodetype, seccodedesc) VALUES "
           "('TKEY', 'G', NULL)\nGO\n"
           "INSERT INTO sysdba.secrights (accessid, seccodeid) VALUES ('U5', 'TKEY')\nGO\n"
           "INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid) VALUES "
           "('PKEY1', 8, 'Account', 'Key Accounts', 'SYST00000001'), "
           "('PKEY2', 8, 'Account', 'Key Accounts', 'TKEY'), "
           "('PNUL1', 8, 'Contact', 'Nobody''s', NULL), "
           "('PNUL2', 8, 'Contact', 'Mixed', NULL), ('PNUL3', 8, 'Contact', 'Mixed', 'U1')\nGO\n";
}

// Groups without a name beside groups of an empty one, where a batch of the
// groups' rows may end: a NULL name sorts first and compares with no text.
std::string nullNames() {
    return generated({30, 120, 40, 5}) +
           "INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid) VALUES "
           "('PNN1', 8, 'Account', NULL, 'U1'), ('PNN2', 8, 'Account', NULL, 'U2'), "
           "('PNN3', 8, 'Account', '', 'U3'), ('PNN4', 8, 'Account', ' ', 'U4'), "
           "('PNN5', 8, 'Contact', NULL, NULL), ('PNN6', 8, 'Contact', NULL, 'U5'), "
           "('PNN7', 8, 'Contact', '', 'U5'), ('PNN8', 8, 'Opportunity', NULL, 'U6')\nGO\n";
}

class FindingsAgreeWithTheRoutes : public ::testing::TestWithParam<Database> {
  protected:
    void SetUp() override {
        const std::string file = dir_.path() + "/db.sqlite";
        buildSqliteDatabaseFromScript(GetParam().script(), file);
        conn_ = createConnection();
        conn_->Open("Provider=SQLOLEDB.1;Data Source=sqlite:" + file);
        conn_->setCommandTimeout(0);
    }
    TempDir dir_;
    std::unique_ptr<Connection> conn_;
};

TEST_P(FindingsAgreeWithTheRoutes, EveryFinding) {
    Connection& conn = *conn_;
    ReviewOptions options;
    options.top = 7;
    const Review review = runReview(conn, options);

    // The users, each with a security row or not.
    std::map<std::string, UserEntry, TsqlLess> users;
    for (auto rs = conn.Execute("select ui.userid, us.type, us.userid as secid "
                                "from sysdba.userinfo ui left outer join sysdba.usersecurity us "
                                "on (us.userid = ui.userid)");
         !rs->atEOF(); rs->MoveNext()) {
        UserEntry u;
        u.userid = fieldText(rs->Fields("userid"));
        u.type = fieldText(rs->Fields("type"));
        u.hasSecurityRow = !isNull(rs->Fields("secid"));
        users.emplace(u.userid, u);
    }
    // Every route, everyone's included, one user at a time.
    std::map<GroupKey, UserSet, TsqlLess> viewers, viewersButEveryone;
    std::map<std::string, GroupSet, TsqlLess> groupsOf;
    std::map<GroupKey, std::map<std::string, UserSet, TsqlLess>, TsqlLess> viasOf;
    long own = 0, team = 0, everyoneRoutes = 0;
    forEachRouteOfAllUsers(conn, true, [&](const RouteRow& r) {
        const GroupKey g{r.family, r.name};
        viewers[g].insert(r.userid);
        groupsOf[r.userid].insert(g);
        viasOf[g][r.userid].insert(r.viaId);
        if (r.route != Route::Everyone) viewersButEveryone[g].insert(r.userid);
        (r.route == Route::Own ? own : r.route == Route::Team ? team : everyoneRoutes) += 1;
    });
    // The groups and their owners, from the plugin rows; a NULL owner is none.
    std::map<GroupKey, UserSet, TsqlLess> owners;
    for (auto rs = conn.Execute("select family, name, userid from sysdba.plugin where Type = 8");
         !rs->atEOF(); rs->MoveNext()) {
        const std::string family = fieldText(rs->Fields("family"));
        if (tsqlCompare(family, "Account") != 0 && tsqlCompare(family, "Contact") != 0 &&
            tsqlCompare(family, "Opportunity") != 0)
            continue;
        auto& of = owners[{family, fieldText(rs->Fields("name"))}];
        if (!isNull(rs->Fields("userid"))) of.insert(fieldText(rs->Fields("userid")));
    }

    EXPECT_EQ(review.users, static_cast<long>(users.size()));
    EXPECT_EQ(review.groups, static_cast<long>(owners.size()));

    // Nobody sees: no route at all, and not SYST00000001's.
    GroupSet nobody;
    for (const auto& [g, o] : owners)
        if (!viewers.count(g) && !o.count(kEveryoneOwner)) nobody.insert(g);
    GroupSet foundNobody;
    for (const auto& g : review.nobodySees) {
        foundNobody.insert({g.family, g.name});
        EXPECT_EQ(g.owners.size(), owners.at({g.family, g.name}).size())
            << keyText({g.family, g.name});
    }
    EXPECT_TRUE(sameKeys(foundNobody, nobody));
    EXPECT_GT(nobody.size(), 0u);

    // Stranded: everyone who sees it but through everyone is retired or has
    // no security row.
    const auto inactive = [&](const std::string& id) {
        const UserEntry& u = users.at(id);
        return !u.hasSecurityRow || tsqlCompare(u.type, "R") == 0;
    };
    std::map<GroupKey, UserSet, TsqlLess> stranded;
    for (const auto& [g, who] : viewersButEveryone)
        if (std::all_of(who.begin(), who.end(), inactive)) stranded[g] = who;
    std::map<GroupKey, UserSet, TsqlLess> foundStranded;
    for (const auto& s : review.stranded)
        for (const auto& u : s.users)
            foundStranded[{s.group.family, s.group.name}].insert(u.userid);
    EXPECT_EQ(foundStranded.size(), review.stranded.size());
    EXPECT_TRUE(sameMaps(foundStranded, stranded));
    EXPECT_GT(stranded.size(), 0u);

    // The everyone groups apart; the widest of the others by every user who
    // sees them, all through their owners.
    GroupSet everyone;
    for (const auto& [g, o] : owners)
        if (o.count(kEveryoneOwner)) everyone.insert(g);
    GroupSet foundEveryone;
    for (const auto& g : review.everyoneGroups) foundEveryone.insert({g.family, g.name});
    EXPECT_EQ(foundEveryone.size(), review.everyoneGroups.size());
    EXPECT_TRUE(sameKeys(foundEveryone, everyone));
    std::vector<long> widths;
    for (const auto& [g, who] : viewers)
        if (!everyone.count(g)) widths.push_back(static_cast<long>(who.size()));
    std::sort(widths.rbegin(), widths.rend());
    widths.resize(std::min<std::size_t>(widths.size(), 7));
    std::vector<long> foundWidths;
    for (const auto& w : review.widest) {
        foundWidths.push_back(w.users);
        const GroupKey g{w.group.family, w.group.name};
        EXPECT_EQ(w.users, static_cast<long>(viewers.at(g).size())) << keyText(g);
        EXPECT_FALSE(everyone.count(g)) << keyText(g);
        EXPECT_EQ(UserSet(w.group.owners.begin(), w.group.owners.end()).size(), owners.at(g).size())
            << keyText(g);
    }
    EXPECT_EQ(foundWidths, widths);

    // Every owner named is described: a user by name, SYST00000001 as
    // everyone, anything else a code or nobody.
    const auto described = [&](const GroupEntry& g) {
        for (const auto& id : g.owners) {
            const std::optional<Owner> o = review.owners.find(id);
            ASSERT_TRUE(o.has_value()) << id;
            const Owner::Kind kind = tsqlCompare(id, kEveryoneOwner) == 0 ? Owner::Everyone
                                     : users.count(id)                    ? Owner::User
                                                                          : o->kind;
            EXPECT_EQ(o->kind, kind) << id;
            if (kind == Owner::User) {
                EXPECT_FALSE(o->name.empty()) << id;
            }
        }
    };
    for (const auto& g : review.nobodySees) described(g);
    for (const auto& s : review.stranded) described(s.group);
    for (const auto& w : review.widest) described(w.group);
    for (const auto& c : review.nameClashes) described(c.group);

    // Name clashes: more than one owner; users reaching it by more than one,
    // everyone's row counted once however many routes lead to it.
    std::map<GroupKey, long, TsqlLess> clashes;
    for (const auto& [g, o] : owners) {
        if (o.size() < 2) continue;
        long several = 0;
        if (viasOf.count(g))
            for (const auto& [user, vias] : viasOf.at(g)) several += vias.size() > 1 ? 1 : 0;
        clashes[g] = several;
    }
    std::map<GroupKey, long, TsqlLess> foundClashes;
    for (const auto& c : review.nameClashes)
        foundClashes[{c.group.family, c.group.name}] = c.usersSeeingSeveral;
    EXPECT_TRUE(sameMaps(foundClashes, clashes));
    EXPECT_GT(clashes.size(), 0u);

    // The users: what each sees, who sees nothing, who sees the most.
    const auto listed = [](const UserEntry& u) {
        if (!u.hasSecurityRow) return false;
        for (const char* t : kListedTypes)
            if (tsqlCompare(u.type, t) == 0) return true;
        return false;
    };
    UserSet nothing;
    std::vector<long> most;
    std::vector<Count> distribution;
    for (const long low : kDistributionBuckets) distribution.push_back({std::to_string(low), 0});
    for (const auto& [id, u] : users) {
        const long seen = groupsOf.count(id) ? static_cast<long>(groupsOf.at(id).size()) : 0;
        if (seen == 0 && listed(u)) nothing.insert(id);
        if (seen > 0) most.push_back(seen);
        std::size_t b = distribution.size() - 1;
        while (b > 0 && seen < kDistributionBuckets[b]) --b;
        ++distribution[b].count;
    }
    UserSet foundNothing;
    for (const auto& u : review.seeNothing) foundNothing.insert(u.userid);
    EXPECT_TRUE(sameKeys(foundNothing, nothing));
    std::sort(most.rbegin(), most.rend());
    most.resize(std::min<std::size_t>(most.size(), 7));
    std::vector<long> foundMost;
    for (const auto& u : review.seeMost) {
        foundMost.push_back(u.groupsSeen);
        EXPECT_EQ(u.groupsSeen, static_cast<long>(groupsOf.at(u.userid).size())) << u.userid;
    }
    EXPECT_EQ(foundMost, most);
    ASSERT_EQ(review.distribution.size(), distribution.size());
    for (std::size_t b = 0; b < distribution.size(); ++b)
        EXPECT_EQ(review.distribution[b].count, distribution[b].count) << b;

    // The counts.
    ASSERT_EQ(review.routesByKind.size(), 3u);
    EXPECT_EQ(review.routesByKind[0].count, own);
    EXPECT_EQ(review.routesByKind[1].count, team);
    EXPECT_EQ(review.routesByKind[2].count, everyoneRoutes);
    long typed = 0;
    for (const auto& c : review.usersByType) typed += c.count;
    EXPECT_EQ(typed, review.users);
    EXPECT_EQ(review.usersByType.back().count,
              std::count_if(users.begin(), users.end(),
                            [](const auto& u) { return !u.second.hasSecurityRow; }));
    long grouped = 0;
    for (const auto& c : review.groupsByFamily) grouped += c.count;
    EXPECT_EQ(grouped, review.groups);
    EXPECT_EQ(review.groupsByFamily.size(), 3u);
}

// The embedded engine's connection as a server's: the statements of SQL
// Server's dialect, run by the real engine.
class AsServer : public Connection {
  public:
    explicit AsServer(Connection& conn) : conn_(conn) {}
    void Close() override { conn_.Close(); }
    void Open(const std::string& connectionString, const std::string& user,
              const std::string& password, int32_t options) override {
        conn_.Open(connectionString, user, password, options);
    }
    bool isOpen() const override { return conn_.isOpen(); }
    std::unique_ptr<Recordset> Execute(const std::string& commandText) override {
        return conn_.Execute(commandText);
    }
    int32_t CommandTimeout() const override { return conn_.CommandTimeout(); }
    void setCommandTimeout(int32_t seconds) override { conn_.setCommandTimeout(seconds); }
    SqlDialect dialect() const override { return SqlDialect::TransactSql; }

  private:
    Connection& conn_;
};

// Every form of the review, one after the other.
std::string everyForm(Connection& conn, const ReviewOptions& options) {
    const Review review = runReview(conn, options);
    const RunDetails run{"9.9.9", "sqlite:db", "", "2027-01-02T03:04:05", "--review"};
    std::ostringstream out;
    for (const auto format :
         {ReviewFormat::Text, ReviewFormat::Csv, ReviewFormat::Json, ReviewFormat::Html})
        writeReview(out, review, run, format);
    return out.str();
}

// The users and the groups' rows are read in batches, those of the groups
// ending wherever a group does; the answer is the same byte for byte however
// small the batches, in either dialect's statements, NULL and empty names and
// ids differing by letter case or a trailing blank included.
TEST_P(FindingsAgreeWithTheRoutes, WhateverTheBatches) {
    ReviewOptions options;
    options.top = 7;
    const std::string whole = everyForm(*conn_, options);
    AsServer server(*conn_);
    for (const int batch : {1, 2, 3, 7, 50}) {
        options.groupRowBatch = batch;
        options.userBatch = batch;
        EXPECT_EQ(everyForm(*conn_, options), whole) << "embedded, batch " << batch;
        EXPECT_EQ(everyForm(server, options), whole) << "server's statements, batch " << batch;
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, FindingsAgreeWithTheRoutes,
                         ::testing::Values(Database{"generated_seed1",
                                                    [] {
                                                        return generated({20, 80, 30, 1});
                                                    }},
                                           Database{"generated_seed2",
                                                    [] {
                                                        return generated({40, 150, 60, 2});
                                                    }},
                                           Database{"generated_seed3",
                                                    [] {
                                                        return generated({120, 600, 300, 3});
                                                    }},
                                           // More owners than the review's
                                           // first table of ids holds.
                                           Database{"generated_many_owners",
                                                    [] {
                                                        return generated({700, 2800, 1400, 8});
                                                    }},
                                           Database{"awkward_owners", awkwardOwners},
                                           Database{"null_names", nullNames}),
                         [](const ::testing::TestParamInfo<Database>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace torvane::review
