// Joins on text that the server's rules call equal while the bytes differ in
// length ('U1' and 'U1 '). SQLite 3.40's Bloom-filter join compared such keys
// by their bytes and lost the row whenever no key of the same length stood on
// the looked-up side; a release that brings that back fails here. The engine
// also has to run the SQLite release the build pins.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "demo/crm_schema.h"
#include "visibility/queries.h"
#include "sqlite_fixture.h"

namespace torvane::testing {
namespace {

using Rows = std::vector<std::string>;

// The two keys, each among fifty others of another length: a file of one row
// per table has statistics that keep the planner from the Bloom filter.
std::string twoTables(const char* x, const char* y) {
    std::string script =
        "CREATE TABLE sysdba.a (x varchar(12) NULL)\nGO\n"
        "CREATE TABLE sysdba.b (y varchar(12) NULL)\nGO\n";
    script += std::string("INSERT INTO sysdba.a VALUES ('") + x + "')\n";
    script += std::string("INSERT INTO sysdba.b VALUES ('") + y + "')\n";
    for (int i = 100; i < 150; ++i) {
        script += "INSERT INTO sysdba.a VALUES ('A" + std::to_string(i) + "xx')\n";
        script += "INSERT INTO sysdba.b VALUES ('B" + std::to_string(i) + "yyy')\n";
    }
    return script + "GO\n";
}

// One user, U1 (Smith, Ann, type N), and one group whose owner is reached
// through `owner` (a plugin.userid) and the grants `rights` (accessid,
// seccodeid pairs as SQL values).
std::string oneUser(const char* owner, const char* rights) {
    std::string script(crmSchema());
    script +=
        "INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES "
        "('U1', 'asmith', 'Smith', 'Ann')\n"
        "INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES ('U1', 'ASMITH', 'N')\n";
    if (*rights)
        script += std::string("INSERT INTO sysdba.secrights (accessid, seccodeid) VALUES ") +
                  rights + "\n";
    script += std::string(
                  "INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid) VALUES "
                  "('P1', 8, 'Account', 'Key accounts', '") +
              owner + "')\nGO\n";
    return script;
}

struct JoinCase {
    std::string name;
    std::string script;
    std::string query;
    Rows expected;
};

std::vector<JoinCase> joinCases() {
    std::vector<JoinCase> cases = {
        {"plain join", twoTables("U1", "U1 "), "select count(*) from a join b on a.x = b.y", {"1"}},
        {"plain join, the longer key first",
         twoTables("U1 ", "U1"),
         "select count(*) from a join b on a.x = b.y",
         {"1"}},
        {"plain join, keys differing in letter case too",
         twoTables("u1", "U1  "),
         "select count(*) from a inner join b on (b.y = a.x)",
         {"1"}},
        {"join of two grouped derived tables",
         twoTables("U1", "U1 "),
         "select count(*) from (select x from a group by x) d "
         "join (select y from b group by y) e on d.x = e.y",
         {"1"}},
        {"join of two distinct derived tables",
         twoTables("U1 ", "u1"),
         "select d.x from (select distinct x from a) d "
         "join (select distinct y from b) e on e.y = d.x",
         {"U1 "}},
        {"join of a one-row derived table and a table",
         twoTables("U1", "U1 "),
         "select count(*) from (select x from a where x like 'U%') d join b on d.x = b.y",
         {"1"}},
    };
    // The program's queries, with the blank in the owner id, a granted code
    // or an access id.
    const NameParts ann{"Smith ", "Ann "};
    const std::pair<std::string, std::string> queries[] = {
        {"the embedded user list", userListQuery({}, "", SqlDialect::EmbeddedSqlite)},
        {"the server's user list", userListQuery({}, "", SqlDialect::TransactSql)},
        {"the group view", groupsQuery(ann, {})},
        {"the group counts", countsQuery(ann)},
    };
    // The group's creator is its owner's user name: none for a team.
    const struct {
        std::string where, script, creator;
    } blanks[] = {
        {"the group's owner id", oneUser("U1 ", ""), "asmith"},
        {"the owner id, in other letter case", oneUser("u1 ", ""), "asmith"},
        {"a granted code", oneUser("T1", "('U1', 'T1 ')"), "NULL"},
        {"an access id", oneUser("T1", "('U1 ', 'T1')"), "NULL"},
    };
    for (const auto& b : blanks) {
        const Rows answers[] = {{"Smith|Ann|1"},
                                {"Smith|Ann|1"},
                                {"Account|Key accounts|" + b.creator + "|NULL"},
                                {"Account|1"}};
        for (size_t q = 0; q < std::size(queries); ++q)
            cases.push_back({queries[q].first + ", blank in " + b.where, b.script,
                             queries[q].second, answers[q]});
    }
    return cases;
}

TEST(SqliteJoins, TextKeysEqualUnderTheServersRulesJoin) {
    for (const JoinCase& c : joinCases()) {
        SCOPED_TRACE(c.name + ": " + c.query);
        SqliteDatabase db(c.script);
        EXPECT_EQ(db.rows(c.query), c.expected);
    }
}

TEST(SqliteJoins, TheEngineRunsThePinnedSqlite) {
    SqliteDatabase db(twoTables("U1", "U1"));
    EXPECT_EQ(db.rows("select sqlite_version()"), Rows{TORVANE_SQLITE_VERSION});
    EXPECT_STREQ(sqlite3_libversion(), TORVANE_SQLITE_VERSION);
    // The library and the header its callers were compiled with are one release.
    EXPECT_STREQ(sqlite3_sourceid(), SQLITE_SOURCE_ID);
    EXPECT_EQ(sqlite3_libversion_number(), SQLITE_VERSION_NUMBER);
}

}  // namespace
}  // namespace torvane::testing
