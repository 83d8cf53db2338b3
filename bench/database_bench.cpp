// Figures for the embedded engine: building a database from a script of
// 100 000 inserts, reading 100 000 rows (on an open connection and on a new
// one), the group view's query over 100 000 groups, and the user list over
// 1 000 users who each see a few hundred groups.
// Run <build>/bench/database_bench. The user list on the large demo
// database is timed by demo_query_timer (see demo/README.md).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/database.h"
#include "database/sqlite_script.h"
#include "demo/crm_schema.h"
#include "visibility/queries.h"

namespace {

constexpr int kRows = 100000;

// The names are fixed, so each database needs one of its own; a shared name would let one figure's
// build or clean-up hit a file another still reads.
std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("torvane-bench-" + name)).string();
}

// The three families and 20 000 names repeat together after 60 000 rows, so rows 0 and 60 000 are
// both Account, Group 0 with the same owner. The 100 000 rows thus hold 60 000 distinct pairs of
// family and name for BM_GroupsQuery to group.
std::string pluginScript() {
    std::string script(torvane::crmSchema());
    script +=
        "INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES "
        "('U0000000001', 'asmith', 'Smith', 'Ann')\n";
    static const char* families[] = {"Account", "Contact", "Opportunity"};
    char line[512];
    for (int i = 0; i < kRows; ++i) {
        // The day stops at 28, so the date exists in any month: row 27 gets 2004-04-28. Odd rows
        // belong to SYST00000001, even ones to the single user.
        std::snprintf(line, sizeof line,
                      "INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid, basedon, "
                      "createdate) VALUES ('P%010d', 8, '%s', N'Group %d', '%s', NULL, "
                      "'2004-%02d-%02d 10:00:00')\n",
                      i, families[i % 3], i % 20000, i % 2 ? "SYST00000001" : "U0000000001",
                      i % 12 + 1, i % 28 + 1);
        script += line;
    }
    return script;
}

// Built once for the query figures and removed when the program ends.
struct BenchDatabase {
    std::string path = tempPath("plugins.sqlite");
    BenchDatabase() { torvane::buildSqliteDatabaseFromScript(pluginScript(), path); }
    ~BenchDatabase() { std::filesystem::remove(path); }
};

// The static is built at the first call and shared by the later ones, however often the library
// calls the benchmark functions.
const std::string& databasePath() {
    static const BenchDatabase database;
    return database.path;
}

std::unique_ptr<torvane::Connection> open() {
    auto conn = torvane::createConnection();
    conn->Open("Provider=sqloledb;Data Source=sqlite:" + databasePath());
    return conn;
}

void BM_BuildFromScript(benchmark::State& state) {
    std::string script = pluginScript();
    std::string path = tempPath("build.sqlite");
    // Each iteration builds at the same path. Composing the script before the loop and removing
    // the file after it stay out of the time.
    for (auto _ : state) torvane::buildSqliteDatabaseFromScript(script, path);
    state.counters["script_MB"] = static_cast<double>(script.size()) / 1e6;
    state.counters["inserts"] = kRows;
    std::filesystem::remove(path);
}
BENCHMARK(BM_BuildFromScript)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadAllRows(benchmark::State& state) {
    auto conn = open();
    for (auto _ : state) {
        auto rs = conn->Execute("select family, name, userid, createdate from sysdba.plugin");
        int64_t rows = 0;
        for (; !rs->atEOF(); rs->MoveNext()) {
            // Fetching one field of each row puts the cost of reading a value into the figure, and
            // DoNotOptimize keeps the compiler from dropping the result.
            benchmark::DoNotOptimize(rs->Fields("createdate"));
            ++rows;
        }
        // Overwritten in each iteration, so the report shows the rows of one pass, not a sum.
        state.counters["rows"] = static_cast<double>(rows);
    }
}
BENCHMARK(BM_ReadAllRows)->Unit(benchmark::kMillisecond);

// A new connection's first read: every page comes from the file, none from
// the engine's cache (the system's file cache is warm, as after a start).
void BM_OpenAndReadAllRows(benchmark::State& state) {
    for (auto _ : state) {
        auto conn = open();
        auto rs = conn->Execute("select family, name, userid, createdate from sysdba.plugin");
        int64_t rows = 0;
        // No field is fetched here, so this figure differs from BM_ReadAllRows by that as well as
        // by the new connection.
        for (; !rs->atEOF(); rs->MoveNext()) ++rows;
        state.counters["rows"] = static_cast<double>(rows);
    }
}
BENCHMARK(BM_OpenAndReadAllRows)->Unit(benchmark::kMillisecond);

void BM_GroupsQuery(benchmark::State& state) {
    auto conn = open();
    // The owners whose groups the user sees: granted teams, the user and SYST00000001. Union drops
    // duplicates, so a plugin row joins its owner once. The names carry a trailing blank while the
    // script stores 'Smith' and 'Ann', so finding the user needs a comparison that ignores
    // trailing blanks. The text ends with the join's condition and must directly follow "inner
    // join".
    const std::string owners =
        "(select seccodeid as userid from secrights sr inner join userinfo ui on (sr.accessid = "
        "ui.userid and not sr.seccodeid = ui.userid and not sr.seccodeid = 'SYST00000001') where "
        "(ui.lastname = 'Smith ' or ui.lastname is null) and (ui.firstname = 'Ann ' or "
        "ui.firstname is null) Union select userid as userid from userinfo ui where (ui.lastname "
        "= 'Smith ' or ui.lastname is null) and (ui.firstname = 'Ann ' or ui.firstname is null) "
        "Union select 'SYST00000001') subQuery on (p.userid = subQuery.userid) ";
    // The script leaves basedon NULL in its rows, so both case expressions take their first branch
    // and look up creator and date by the group's lowest pluginid. 'Garbage' matches none of the
    // generated families.
    const std::string query =
        "select p.family, p.name, case when max(p.basedon) is null then (select ui2.username from "
        "sysdba.plugin p2 inner join sysdba.userinfo ui2 on (p2.userid = ui2.userid) where "
        "p2.pluginid = min(p.pluginid)) Else (select ui2.username from sysdba.plugin p2 inner "
        "join sysdba.userinfo ui2 on (p2.userid = ui2.userid) where p2.pluginid = "
        "max(p.basedon)) end as createUser, case when max(p.basedon) is null then (select "
        "p2.createdate from sysdba.plugin p2 where p2.pluginid = min(p.pluginid)) Else (select "
        "p2.createdate from sysdba.plugin p2 where p2.pluginid = max(p.basedon)) end As "
        "createDate from sysdba.plugin p inner join " +
        owners +
        "Where p.Type = 8 and p.family in ('Garbage', 'Account', 'Contact', 'Opportunity') "
        "group by p.family, p.name order by p.family, p.name";
    for (auto _ : state) {
        auto rs = conn->Execute(query);
        int64_t rows = 0;
        for (; !rs->atEOF(); rs->MoveNext()) ++rows;
        state.counters["rows"] = static_cast<double>(rows);
    }
}
BENCHMARK(BM_GroupsQuery)->Unit(benchmark::kMillisecond);

// Users with team grants, and groups owned by users, teams and SYST00000001,
// in the tables users have. Deterministic, so figures compare across runs.
std::string userListScript(int users, int teams, int groups) {
    std::string script(torvane::crmSchema());
    static const char* lastNames[] = {"Baker", "Chen",  "Evans", "Garcia", "Khan",
                                      "Lopez", "Meyer", "Patel", "Smith",  "Young"};
    static const char* firstNames[] = {"Ann", "Ben", "Carla", "David", "Emma", "Frank", "Grace"};
    static const char* families[] = {"Account", "Contact", "Opportunity", "Ticket"};
    static const char* types = "NNNMCPVTR";
    // A linear congruential generator with a fixed seed; unsigned arithmetic wraps at 2^32 by the
    // language's rules. The low eight bits are shifted out because they repeat with short periods.
    // The first next(100) gives 38.
    uint32_t state = 12345;
    auto next = [&state](uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    char line[512];
    for (int u = 0; u < users; ++u) {
        // Last and first names repeat together every 70 users, so u / 70 tells them apart: users 0
        // and 70 are Baker, Ann 0 and Baker, Ann 1. The three statements must fit into line
        // together, as snprintf cuts longer text.
        std::snprintf(line, sizeof line,
                      "INSERT INTO sysdba.userinfo (userid, lastname, firstname) VALUES "
                      "('U%011d', '%s', '%s %d')\n"
                      "INSERT INTO sysdba.usersecurity (userid, type) VALUES ('U%011d', '%c')\n"
                      "INSERT INTO sysdba.secrights (accessid, seccodeid) VALUES "
                      "('U%011d', 'U%011d')\n",
                      u, lastNames[u % 10], firstNames[u % 7], u / 70, u, types[u % 9], u, u);
        script += line;
        // Four teams spread evenly: with 100 teams, user 90 gets 90, 15, 40 and 65. Below four
        // teams the step is 0 and the same grant would come four times.
        for (int g = 0; g < 4; ++g) {
            std::snprintf(line, sizeof line,
                          "INSERT INTO sysdba.secrights (accessid, seccodeid) VALUES "
                          "('U%011d', 'F%011d')\n",
                          u, (u + g * (teams / 4)) % teams);
            script += line;
        }
    }
    for (int g = 0; g < groups; ++g) {
        // One draw decides owner and type: 0 means SYST00000001, 1 to 34 a team, 35 to 99 a user,
        // and from 90 the type is 5 instead of 8. Rows of type 5 therefore belong to users.
        const uint32_t r = next(100);
        char owner[16];
        if (r < 1)
            std::snprintf(owner, sizeof owner, "SYST00000001");
        else if (r < 35)
            std::snprintf(owner, sizeof owner, "F%011u", next(static_cast<uint32_t>(teams)));
        else
            std::snprintf(owner, sizeof owner, "U%011u", next(static_cast<uint32_t>(users)));
        std::snprintf(line, sizeof line,
                      "INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid) VALUES "
                      "('P%011d', %d, '%s', 'Group %u', '%s')\n",
                      g, r < 90 ? 8 : 5, families[next(4)], next(2000), owner);
        script += line;
    }
    return script;
}

struct UserListDatabase {
    std::string path = tempPath("userlist.sqlite");
    UserListDatabase() {
        // About 200 groups of type 8 go to SYST00000001, 68 to each team and 11 to each user, so a
        // user with four teams reaches about 200 + 272 + 11 = 483 rows.
        torvane::buildSqliteDatabaseFromScript(userListScript(1000, 100, 20000), path);
    }
    ~UserListDatabase() { std::filesystem::remove(path); }
};

// The user list with every type ticked and no filter, as the window sends it
// to this engine.
void BM_UserListQuery(benchmark::State& state) {
    // The library may call this function several times to settle on an iteration count; the static
    // avoids building the database again.
    static const UserListDatabase database;
    auto conn = torvane::createConnection();
    conn->Open("Provider=sqloledb;Data Source=sqlite:" + database.path);
    const std::string query = torvane::userListQuery({}, "", conn->dialect());
    for (auto _ : state) {
        auto rs = conn->Execute(query);
        int64_t rows = 0, groups = 0;
        for (; !rs->atEOF(); rs->MoveNext()) {
            // The count must arrive as a 64-bit integer: std::get throws on any other alternative.
            groups += std::get<int64_t>(rs->Fields("groupCount"));
            ++rows;
        }
        state.counters["rows"] = static_cast<double>(rows);
        state.counters["user_groups"] = static_cast<double>(groups);
    }
}
BENCHMARK(BM_UserListQuery)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
