// Figures for the routes on generated databases (5 000 and 20 000 users, ten
// groups and five grants per user): torvane-access --all as a process, its
// time and peak memory, with everyone's groups once and expanded, against the
// single statement: the same rows from one routes statement over all users,
// run by SQLite's own interface with the same collation and written as CSV
// by plain stdio, in a process of its own (its output must equal the
// program's byte for byte); the reverse lookup of the groups most users see;
// the tooltip's statement for the entry that sees most groups. The databases
// are generated once into the build tree and kept (the 20 000-user one is the
// user-list benchmark's). Run
//   <build>/bench/access_bench
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/generated_database.h"
#include "bench/process_run.h"
#include "database/database.h"
#include "database/sqlite_engine.h"
#include "database/sqlite_handles.h"
#include "database/tsql_rewrite.h"
#include "visibility/queries.h"
#include "visibility/route_text.h"
#include "visibility/routes.h"
#include "visibility/user_list.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace torvane;

using torvane::bench::ProcessRun;
using torvane::bench::runProgram;

std::string outputPath(const char* name) {
    return std::string(TORVANE_BENCH_DIR) + "/access-bench-" + name + ".out";
}

// torvane-access.
ProcessRun runAccess(const std::vector<std::string>& args) {
    return runProgram(TORVANE_ACCESS_PATH, args, outputPath("program"));
}

// This benchmark again, as the single statement alone.
ProcessRun runSingleStatement(const std::string& path, bool expand) {
    std::vector<std::string> args{"--single-statement", path};
    if (expand) args.push_back("--expand");
    return runProgram(std::filesystem::read_symlink("/proc/self/exe").string(), args,
                      outputPath("single"));
}

void csvField(const unsigned char* text, int size) {
    if (!text) return;
    const char* t = reinterpret_cast<const char*>(text);
    const auto n = static_cast<size_t>(size);
    if (!std::memchr(t, ',', n) && !std::memchr(t, '"', n) && !std::memchr(t, '\r', n) &&
        !std::memchr(t, '\n', n)) {
        std::fwrite(t, 1, n, stdout);
        return;
    }
    std::putchar('"');
    for (size_t i = 0; i < n; ++i) {
        if (t[i] == '"') std::putchar('"');
        std::putchar(t[i]);
    }
    std::putchar('"');
}

// Every row of `sql` (the server's text made SQLite's as the engine makes
// it) as a CSV line: `emptyColumnsFirst` empty fields, the row's columns,
// then `suffix`. False on a failure, said on standard error.
bool writeCsvRows(sqlite3* db, const std::string& sql, int emptyColumnsFirst,
                  const std::string& suffix) {
    const std::string text = collateTextLiterals(wrapOuterAggregates(sql));
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(db, text.c_str(), -1, &raw, nullptr);
    const StmtHandle stmt(raw);
    if (prepared != SQLITE_OK) {
        std::fprintf(stderr, "single statement: %s\n", sqlite3_errmsg(db));
        return false;
    }
    const int columns = sqlite3_column_count(stmt.get());
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        for (int i = 0; i < emptyColumnsFirst; ++i) std::putchar(',');
        for (int c = 0; c < columns; ++c) {
            if (c) std::putchar(',');
            csvField(sqlite3_column_text(stmt.get(), c), sqlite3_column_bytes(stmt.get(), c));
        }
        std::fputs(suffix.c_str(), stdout);
    }
    if (rc != SQLITE_DONE) std::fprintf(stderr, "single statement: %s\n", sqlite3_errmsg(db));
    return rc == SQLITE_DONE;
}

// The single statement's figure: --all's rows from one routes statement over
// all users by SQLite's own interface, the file attached and the cache sized
// as the embedded engine does, the server's collation registered. Everyone's
// groups once, as --all writes them, come first from their own small
// statement, unless `expand`.
int singleStatement(const std::string& path, bool expand) {
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    const DbHandle db(raw);
    if (opened != SQLITE_OK) return 1;
    registerTsqlFunctions(db.get());
    sqlite3_stmt* rawAttach = nullptr;
    sqlite3_prepare_v2(db.get(), "ATTACH DATABASE ?1 AS sysdba", -1, &rawAttach, nullptr);
    const StmtHandle attach(rawAttach);
    const std::string uri = "file:" + path + "?mode=ro";
    sqlite3_bind_text(attach.get(), 1, uri.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(attach.get()) != SQLITE_DONE) {
        std::fprintf(stderr, "single statement: %s\n", sqlite3_errmsg(db.get()));
        return 1;
    }
    sqlite3_exec(db.get(),
                 "PRAGMA sysdba.mmap_size = 0; PRAGMA sysdba.cache_size = -8192; "
                 "PRAGMA main.cache_size = -8192",
                 nullptr, nullptr, nullptr);
    // The --expand form names itself in the route column's header.
    std::fputs(expand ? "lastname,firstname,usercode,type,userid,family,name,route_expanded,"
                        "via_id,via_name\r\n"
                      : "lastname,firstname,usercode,type,userid,family,name,route,via_id,"
                        "via_name\r\n",
               stdout);
    if (!expand && !writeCsvRows(db.get(), everyoneGroupsQuery(), 5,
                                 std::string(",everyone,") + kEveryoneOwner + ",\r\n"))
        return 1;
    RouteSelection all;
    all.everyone = expand;
    all.order = RouteSelection::Order::ByUserId;
    return writeCsvRows(db.get(), routesQuery(all), 0, "\r\n") ? 0 : 1;
}

bool sameFiles(const std::string& a, const std::string& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

template <class F>
double bestMs(int times, F f) {
    double best = 1e300;
    for (int i = 0; i < times; ++i) {
        const auto start = Clock::now();
        f();
        best =
            std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

std::string firstText(Connection& conn, const std::string& query) {
    auto rs = conn.Execute(query);
    return rs->atEOF() ? std::string() : fieldText(rs->Fields(0));
}

void figures(const GeneratorSizes& sizes, bool lookups) {
    const std::string path = bench::generatedDatabase(sizes);
    std::printf("\n%d users, %d groups, %d grants (%s, %ld KB)\n", sizes.users, sizes.groups,
                sizes.grants, path.c_str(),
                static_cast<long>(std::filesystem::file_size(path) / 1024));
    auto conn = createConnection();
    conn->Open("Provider=SQLOLEDB.1;Data Source=sqlite:" + path);
    conn->setCommandTimeout(0);

    // One user's answer: what the program, its engine and the page cache take
    // without the rows of everyone.
    const std::string usercode = firstText(*conn, "select min(usercode) from sysdba.usersecurity");
    const ProcessRun one =
        runAccess({"--server", "sqlite:" + path, "--user", usercode, "--format", "csv"});
    std::printf(
        "  --user %-8s %8.0f ms wall %8.0f ms cpu %7ld KB peak memory %10ld bytes of CSV"
        "  exit %d\n",
        usercode.c_str(), one.wallMs, one.cpuMs, one.maxRssKb, one.bytes, one.status);
    // Program and single statement taken turn about, each its best of two,
    // so that both meet the same page cache and machine load.
    for (const bool expand : {false, true}) {
        std::vector<std::string> args{"--server", "sqlite:" + path, "--all", "--format", "csv"};
        if (expand) args.push_back("--expand");
        ProcessRun program, single;
        program.wallMs = single.wallMs = 1e300;
        for (int round = 0; round < 2; ++round) {
            const ProcessRun p = runAccess(args);
            if (p.wallMs < program.wallMs) program = p;
            const ProcessRun s = runSingleStatement(path, expand);
            if (s.wallMs < single.wallMs) single = s;
        }
        const bool same = sameFiles(outputPath("program"), outputPath("single"));
        const char* label = expand ? " --expand" : "";
        std::printf(
            "  --all%-9s %8.0f ms wall %8.0f ms cpu %7ld KB peak memory %10ld bytes of CSV"
            "  exit %d\n",
            label, program.wallMs, program.cpuMs, program.maxRssKb, program.bytes, program.status);
        std::printf(
            "  single stmt%-3s %8.0f ms wall %8.0f ms cpu %7ld KB peak memory %10ld bytes of CSV"
            "  exit %d, %s\n",
            expand ? " -e" : "", single.wallMs, single.cpuMs, single.maxRssKb, single.bytes,
            single.status, same ? "the same bytes" : "OTHER BYTES THAN THE PROGRAM'S");
        std::printf("  --all%s / single statement: %.2f wall, %.2f cpu\n", label,
                    program.wallMs / single.wallMs, program.cpuMs / single.cpuMs);
    }
    std::remove(outputPath("program").c_str());
    std::remove(outputPath("single").c_str());
    if (!lookups) return;

    // The groups most users see: one of SYST00000001 (every user), and one of
    // the team granted to most users.
    GroupKey everyone;
    {
        auto rs = conn->Execute(everyoneGroupsQuery());
        everyone = {fieldText(rs->Fields("family")), fieldText(rs->Fields("name"))};
    }
    const std::string team = firstText(
        *conn,
        "select seccodeid from sysdba.secrights where seccodeid like 'F%' group by seccodeid "
        "order by count(*) desc limit 1");
    GroupKey teamGroup;
    {
        auto rs = conn->Execute("select family, name from sysdba.plugin where userid = '" + team +
                                "' and Type = 8 limit 1");
        teamGroup = {fieldText(rs->Fields("family")), fieldText(rs->Fields("name"))};
    }
    for (const auto& [label, group] :
         {std::pair{"everyone's group", everyone}, std::pair{"top team's group", teamGroup}}) {
        // What the window of who can see a group reads: every user's routes,
        // everyone's route once per user.
        std::vector<RouteRow> who;
        const double ms = bestMs(3, [&] {
            RouteSelection s;
            s.group = group;
            who.clear();
            forEachRoute(*conn, routesQuery(s), [&](const RouteRow& r) { who.push_back(r); });
        });
        std::printf("  reverse lookup, %s %s/%s: %8.1f ms, %zu rows\n", label, group.family.c_str(),
                    group.name.c_str(), ms, who.size());
        const double once = bestMs(3, [&] {
            RouteSelection s;
            s.group = group;
            s.everyone = false;
            long rows = 0;
            forEachRoute(*conn, routesQuery(s), [&](const RouteRow&) { ++rows; });
        });
        std::printf("    without the everyone route (torvane-access --group): %8.1f ms\n", once);
    }

    // The tooltip for the entry that sees most groups, on its first and its
    // middle grid row.
    std::string last, first;
    long most = -1;
    for (auto rs = conn->Execute(userListQuery(UserTypeBoxes{}, "", conn->dialect())); !rs->atEOF();
         rs->MoveNext()) {
        const long count = std::stol(fieldText(rs->Fields("groupCount")));
        if (count > most) {
            most = count;
            last = fieldText(rs->Fields("lastname"));
            first = fieldText(rs->Fields("firstname"));
        }
    }
    const NameParts chosen{last + " ", first + " "};
    std::vector<GroupKey> rows;
    for (auto rs = conn->Execute(groupsQuery(chosen, FamilyBoxes{})); !rs->atEOF(); rs->MoveNext())
        rows.push_back({fieldText(rs->Fields("family")), fieldText(rs->Fields("name"))});
    for (const GroupKey& g : {rows.front(), rows[rows.size() / 2]}) {
        std::string tip;
        const double ms = bestMs(5, [&] { tip = routesTooltip(*conn, chosen, g); });
        std::printf("  tooltip, %s %s (%ld groups), %s/%s: %6.2f ms: %s\n", last.c_str(),
                    first.c_str(), most, g.family.c_str(), g.name.c_str(), ms, tip.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Run by itself for the single statement's figure.
    if (argc >= 3 && std::string(argv[1]) == "--single-statement")
        return singleStatement(argv[2], argc > 3 && std::string(argv[3]) == "--expand");
    try {
        figures({5000, 50000, 25000, 1}, false);
        figures({20000, 200000, 100000, 1}, true);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "access_bench: %s\n", e.what());
        return 1;
    }
}
