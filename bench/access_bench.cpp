// Figures for the routes on generated databases (5 000 and 20 000 users, ten
// groups and five grants per user): torvane-access --all as a process, its
// time and peak memory, with everyone's groups once and expanded; the reverse
// lookup of the groups most users see; the tooltip's statement for the entry
// that sees most groups. The databases are generated once into the build tree
// and kept (the 20 000-user one is the user-list benchmark's). Run
//   <build>/bench/access_bench
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/generated_database.h"
#include "database/database.h"
#include "visibility/queries.h"
#include "visibility/route_text.h"
#include "visibility/routes.h"
#include "visibility/user_list.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace torvane;

struct ProcessRun {
    double wallMs = 0, cpuMs = 0;
    long maxRssKb = 0;
    int status = -1;
    long bytes = 0;
};

// The program with its standard output into a file (then measured and
// removed), standard error kept.
ProcessRun runProgram(const std::vector<std::string>& args) {
    const std::string out = std::string(TORVANE_BENCH_DIR) + "/access-bench.out";
    std::vector<char*> argv;
    std::vector<std::string> all{TORVANE_ACCESS_PATH};
    all.insert(all.end(), args.begin(), args.end());
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ProcessRun r;
    // The child must not write out what this process still holds unwritten.
    std::fflush(stdout);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(out.c_str(), "w", stdout)) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    r.maxRssKb = usage.ru_maxrss;
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    r.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.bytes = static_cast<long>(std::filesystem::file_size(out));
    std::filesystem::remove(out);
    return r;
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
        runProgram({"--server", "sqlite:" + path, "--user", usercode, "--format", "csv"});
    std::printf(
        "  --user %-8s %8.0f ms wall %8.0f ms cpu %7ld KB peak memory %10ld bytes of CSV"
        "  exit %d\n",
        usercode.c_str(), one.wallMs, one.cpuMs, one.maxRssKb, one.bytes, one.status);
    for (const bool expand : {false, true}) {
        std::vector<std::string> args{"--server", "sqlite:" + path, "--all", "--format", "csv"};
        if (expand) args.push_back("--expand");
        const ProcessRun r = runProgram(args);
        std::printf(
            "  --all%-9s %8.0f ms wall %8.0f ms cpu %7ld KB peak memory %10ld bytes of CSV"
            "  exit %d\n",
            expand ? " --expand" : "", r.wallMs, r.cpuMs, r.maxRssKb, r.bytes, r.status);
    }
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

int main() {
    try {
        figures({5000, 50000, 25000, 1}, false);
        figures({20000, 200000, 100000, 1}, true);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "access_bench: %s\n", e.what());
        return 1;
    }
}
