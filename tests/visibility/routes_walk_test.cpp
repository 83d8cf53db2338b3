// The walk over every user's routes on the embedded engine, which runs
// statements of its own dialect, against the server's statements on the same
// engine: the same rows, byte for byte, in the same order, as the single
// routes statement over all users and as the server's paged walk, with
// everyone's routes and without, for pages of one user, a few and all. On
// generated databases of several sizes and seeds with awkward users, groups
// and codes added (ids differing by a trailing blank or letter case, NULL and
// empty names, names that read as dates or hold commas and quotes), and on
// the hand-written fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "database/sqlite_script.h"
#include "database/tsql_collation.h"
#include "demo/crm_schema.h"
#include "demo/generator_output.h"
#include "visibility/routes.h"
#include "visibility/user_list.h"
#include "tests/visibility/database_cases.h"
#include "tests/visibility/fixture_db.h"

namespace torvane {
namespace {

using testing::readTextFile;
using testing::TempDir;

// The embedded engine's connection as a connection that does not know its
// engine: routes take the server's statements on it.
class AsTheServer : public Connection {
  public:
    explicit AsTheServer(Connection& real) : real_(real) {}
    void Close() override { real_.Close(); }
    void Open(const std::string& connectionString, const std::string& user,
              const std::string& password, int32_t options) override {
        real_.Open(connectionString, user, password, options);
    }
    bool isOpen() const override { return real_.isOpen(); }
    std::unique_ptr<Recordset> Execute(const std::string& commandText) override {
        return real_.Execute(commandText);
    }
    int32_t CommandTimeout() const override { return real_.CommandTimeout(); }
    void setCommandTimeout(int32_t seconds) override { real_.setCommandTimeout(seconds); }

  private:
    Connection& real_;
};

// Every field of a row, as written out.
std::string rowText(const RouteRow& r) {
    return r.lastname + "|" + r.firstname + "|" + r.usercode + "|" + r.type + "|" + r.userid + "|" +
           r.family + "|" + r.name + "|" + routeName(r.route) + "|" + r.viaId + "|" + r.viaName;
}

struct Walk {
    std::vector<std::string> rows;
    std::vector<long> progress;
};

Walk walk(Connection& conn, bool everyone, int batchSize) {
    Walk w;
    forEachRouteOfAllUsers(
        conn, everyone, [&](const RouteRow& r) { w.rows.push_back(rowText(r)); },
        [&](long done) { w.progress.push_back(done); }, batchSize);
    return w;
}

using testing::withSchema;
using Database = testing::DatabaseCase;

std::string generated(const GeneratorSizes& sizes) {
    return generatorScript(TORVANE_DEMO_GENERATOR, sizes) +
           readTextFile(std::string(TORVANE_QUERIES_FIXTURE_DIR) + "/awkward_users.sql") +
           readTextFile(std::string(TORVANE_QUERIES_FIXTURE_DIR) + "/awkward_routes.sql");
}

class EmbeddedWalk : public ::testing::TestWithParam<Database> {
  protected:
    void SetUp() override {
        const std::string file = dir_.path() + "/db.sqlite";
        buildSqliteDatabaseFromScript(GetParam().script(), file);
        conn_ = createConnection();
        conn_->Open("Provider=SQLOLEDB.1;Data Source=sqlite:" + file);
        conn_->setCommandTimeout(0);
        ASSERT_EQ(conn_->dialect(), SqlDialect::EmbeddedSqlite);
    }

    TempDir dir_;
    std::unique_ptr<Connection> conn_;
};

TEST_P(EmbeddedWalk, GivesTheServerStatementsRowsByteForByte) {
    Connection& conn = *conn_;
    AsTheServer server(conn);
    long users = 0;
    for (auto rs = conn.Execute("select count(*) from sysdba.userinfo"); !rs->atEOF();
         rs->MoveNext())
        users = std::stol(fieldText(rs->Fields(0)));
    for (const bool everyone : {false, true}) {
        const auto where = ::testing::Message() << (everyone ? "with" : "without") << " everyone";
        RouteSelection all;
        all.everyone = everyone;
        all.order = RouteSelection::Order::ByUserId;
        std::vector<std::string> single;
        forEachRoute(conn, routesQuery(all),
                     [&](const RouteRow& r) { single.push_back(rowText(r)); });
        ASSERT_FALSE(single.empty()) << where;

        const Walk paged = walk(server, everyone, 7);
        EXPECT_EQ(paged.rows, single) << where << ", the server's walk";

        for (const int batch : {1, 7, 100, 100000}) {
            const Walk embedded = walk(conn, everyone, batch);
            ASSERT_EQ(embedded.rows.size(), single.size()) << where << ", pages of " << batch;
            for (size_t i = 0; i < single.size(); ++i) {
                ASSERT_EQ(embedded.rows[i], single[i])
                    << where << ", pages of " << batch << ", row " << i;
            }
            // Each page's users counted once, all in the end.
            ASSERT_FALSE(embedded.progress.empty()) << where;
            EXPECT_EQ(embedded.progress.back(), users) << where << ", pages of " << batch;
            for (size_t i = 0; i < embedded.progress.size(); ++i) {
                EXPECT_EQ(embedded.progress[i],
                          std::min<long>(users, static_cast<long>(i + 1) * batch))
                    << where << ", pages of " << batch << ", page " << i;
            }
            if (batch == 7) {
                EXPECT_EQ(embedded.progress, paged.progress) << where;
            }
        }
    }
}

// Without the owners' names the walk gives the same rows in the same order,
// viaName left empty; a group or an owner whose rows spell it in more than
// one way may come spelled as another of them (equal under the server's rules).
TEST_P(EmbeddedWalk, WithoutViaNamesGivesTheSameRowsWithoutThem) {
    Connection& conn = *conn_;
    const auto unnamed = [](const RouteRow& r) {
        RouteRow u = r;
        u.family.clear();
        u.name.clear();
        u.viaId.clear();
        u.viaName.clear();
        return rowText(u);
    };
    for (const bool everyone : {false, true}) {
        const auto where = ::testing::Message() << (everyone ? "with" : "without") << " everyone";
        std::vector<RouteRow> named;
        forEachRouteOfAllUsers(conn, everyone, [&](const RouteRow& r) { named.push_back(r); });
        ASSERT_FALSE(named.empty()) << where;
        for (const int batch : {1, 7, 100000}) {
            std::vector<RouteRow> rows;
            forEachRouteOfAllUsers(
                conn, everyone, [&](const RouteRow& r) { rows.push_back(r); }, {}, batch,
                ViaNames::NotWanted);
            ASSERT_EQ(rows.size(), named.size()) << where << ", pages of " << batch;
            for (size_t i = 0; i < named.size(); ++i) {
                const auto at = ::testing::Message()
                                << where << ", pages of " << batch << ", row " << i;
                EXPECT_EQ(rows[i].viaName, "") << at;
                ASSERT_EQ(unnamed(rows[i]), unnamed(named[i])) << at;
                ASSERT_EQ(tsqlCompare(rows[i].family, named[i].family), 0)
                    << at << ": " << rows[i].family << " against " << named[i].family;
                ASSERT_EQ(tsqlCompare(rows[i].name, named[i].name), 0)
                    << at << ": " << rows[i].name << " against " << named[i].name;
                ASSERT_EQ(tsqlCompare(rows[i].viaId, named[i].viaId), 0)
                    << at << ": " << rows[i].viaId << " against " << named[i].viaId;
            }
        }
    }
}

// A user typed on the command line, as the embedded engine's form of the
// condition picks it, against the server's form on the same engine: the same
// users, and the same routes byte for byte, for every usercode and name of the
// database and for texts that cut, case and blanks make awkward.
TEST_P(EmbeddedWalk, TypedUsersAreTheServerFormsUsers) {
    Connection& conn = *conn_;
    std::vector<std::string> typed{"",        " ",           "  ",         " Ann",
                                   "Ann",     "Brown Tom",   "brown  tom", "BROWN TOM ",
                                   "Dup Dan", "SMITH Ann",   "SMITH  Ann", "Empty",
                                   "Empty ",  "O'Hara Liam", "Van Dyke",   "nobody at all"};
    const size_t fixed = typed.size();
    for (auto rs = conn.Execute("select usercode from sysdba.usersecurity"); !rs->atEOF();
         rs->MoveNext())
        typed.push_back(fieldText(rs->Fields(0)));
    for (auto rs = conn.Execute("select lastname, firstname from sysdba.userinfo"); !rs->atEOF();
         rs->MoveNext()) {
        const std::string last = fieldText(rs->Fields(0)), first = fieldText(rs->Fields(1));
        typed.push_back(last + " " + first);
        typed.push_back(last);
    }
    const auto users = [&](const std::string& condition) {
        std::string ids;
        for (auto rs = conn.Execute("select ui.userid from sysdba.userinfo ui where " + condition +
                                    " order by ui.userid");
             !rs->atEOF(); rs->MoveNext())
            ids += fieldText(rs->Fields(0)) + "|";
        return ids;
    };
    const auto routes = [&](const std::string& condition) {
        RouteSelection s;
        s.users = condition;
        std::vector<std::string> rows;
        forEachRoute(conn, routesQuery(s), [&](const RouteRow& r) { rows.push_back(rowText(r)); });
        return rows;
    };
    size_t found = 0;
    for (const auto& text : typed) {
        const std::string server = typedUserCondition(text);
        const std::string embedded = typedUserCondition(text, SqlDialect::EmbeddedSqlite);
        ASSERT_NE(server, embedded);
        const std::string picked = users(server);
        EXPECT_EQ(users(embedded), picked) << "typed \"" << text << "\"";
        EXPECT_EQ(routes(embedded), routes(server)) << "typed \"" << text << "\"";
        found += picked.empty() ? 0 : 1;
    }
    // Most of the database's own texts name somebody: the comparison is not
    // one of empty answers.
    EXPECT_GT(found, (typed.size() - fixed) / 2);
}

// Seeds and sizes vary the generator's names, owners and grants.
INSTANTIATE_TEST_SUITE_P(
    Databases, EmbeddedWalk,
    ::testing::Values(
        Database{"generated_seed1",
                 [] {
                     return generated({20, 80, 30, 1});
                 }},
        Database{"generated_seed2",
                 [] {
                     return generated({40, 150, 60, 2});
                 }},
        Database{"generated_seed3",
                 [] {
                     return generated({75, 400, 200, 3});
                 }},
        Database{"generated_seed4",
                 [] {
                     return generated({12, 300, 90, 4});
                 }},
        Database{"generated_seed5",
                 [] {
                     return generated({150, 600, 450, 5});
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
