// Figures for the embedded engine: building a database from a script of
// 100 000 inserts, reading 100 000 rows, and the group view's query over
// 100 000 groups. Run <build>/bench/database_bench (or from the build tree top).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "components/database.h"
#include "components/sqlite_script.h"

namespace {

constexpr int kRows = 100000;

std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("torvane-bench-" + name)).string();
}

std::string pluginScript() {
    std::string script =
        "CREATE TABLE sysdba.userinfo (userid char(12) NOT NULL PRIMARY KEY, username varchar(64),"
        " lastname varchar(32), firstname varchar(32))\n"
        "CREATE TABLE sysdba.secrights (accessid char(12), seccodeid char(12))\n"
        "CREATE TABLE sysdba.plugin (pluginid char(12) NOT NULL PRIMARY KEY, Type int, family "
        "varchar(32), name varchar(64), userid char(12), basedon char(12), createdate datetime)\n"
        "GO\n"
        "INSERT INTO sysdba.userinfo VALUES ('U0000000001', 'asmith', 'Smith', 'Ann')\n";
    static const char* families[] = {"Account", "Contact", "Opportunity"};
    char line[256];
    for (int i = 0; i < kRows; ++i) {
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
            benchmark::DoNotOptimize(rs->Fields("createdate"));
            ++rows;
        }
        state.counters["rows"] = static_cast<double>(rows);
    }
}
BENCHMARK(BM_ReadAllRows)->Unit(benchmark::kMillisecond);

void BM_GroupsQuery(benchmark::State& state) {
    auto conn = open();
    const std::string owners =
        "(select seccodeid as userid from secrights sr inner join userinfo ui on (sr.accessid = "
        "ui.userid and not sr.seccodeid = ui.userid and not sr.seccodeid = 'SYST00000001') where "
        "(ui.lastname = 'Smith ' or ui.lastname is null) and (ui.firstname = 'Ann ' or "
        "ui.firstname is null) Union select userid as userid from userinfo ui where (ui.lastname "
        "= 'Smith ' or ui.lastname is null) and (ui.firstname = 'Ann ' or ui.firstname is null) "
        "Union select 'SYST00000001') subQuery on (p.userid = subQuery.userid) ";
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

}  // namespace

BENCHMARK_MAIN();
