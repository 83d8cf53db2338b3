// A recording's tables copied out of the history against the history's views,
// at a year's size: what the copy costs (time, and the process's memory
// before and after it), for any question and for the walk alone, then the statements of the
// whole-database questions (the walk of --all over every user, the user list, Everybody's groups
// and their counts) on the live database of the last recording's day, as of that recording over the
// views and over the copy, one run each, back to back.
//
//   as_of_copy_bench HISTORY LIVE_DB   (LIVE_DB: the CRM file of the day of
//                                       HISTORY's last recording; both are
//                                       only read)
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "history/history_file.h"
#include "visibility/queries.h"
#include "visibility/routes.h"

namespace {

using namespace torvane;
using Clock = std::chrono::steady_clock;

// The process's resident and peak memory in kB, as /proc tells them.
long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

template <class F>
double timed(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long walk(Connection& conn) {
    long rows = 0;
    forEachRouteOfAllUsers(conn, true, [&](const RouteRow&) { ++rows; });
    return rows;
}

long rowsOf(Connection& conn, const std::string& sql) {
    long rows = 0;
    for (auto rs = conn.Execute(sql); !rs->atEOF(); rs->MoveNext()) ++rows;
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: as_of_copy_bench HISTORY LIVE_DB\n");
        return 2;
    }
    try {
        auto live = createConnection();
        live->Open(std::string("Provider=SQLOLEDB.1;Data Source=sqlite:") + argv[2]);
        auto file = history::HistoryFile::openForReading(argv[1]);
        const auto last = file->recordings().back();
        std::unique_ptr<Connection> views, copy, walkCopy;
        const double viewsMs = timed([&] { views = file->openAsOf(last); });
        long before = statusKb("VmRSS:");
        const double copyMs =
            timed([&] { copy = file->openAsOfCopy(last, history::CopyFor::AnyQuestion); });
        long after = statusKb("VmRSS:");
        std::printf(
            "recording %lld of %s: the connection over the views %.1f ms; the copy for any "
            "question %.0f ms, resident memory %ld kB before, %ld kB after\n",
            static_cast<long long>(last.id), argv[1], viewsMs, copyMs, before, after);
        before = after;
        const double walkCopyMs =
            timed([&] { walkCopy = file->openAsOfCopy(last, history::CopyFor::EveryUsersRoutes); });
        after = statusKb("VmRSS:");
        std::printf(
            "  the copy for the walk over every user %.0f ms, resident memory %ld kB more "
            "(peak so far %ld kB)\n",
            walkCopyMs, after - before, statusKb("VmHWM:"));
        std::fflush(stdout);

        const auto timeOn = [&](const char* what, const std::function<long(Connection&)>& f,
                                bool walked) {
            long n[4] = {0, 0, 0, 0};
            const double l = timed([&] { n[0] = f(*live); });
            const double v = timed([&] { n[1] = f(*views); });
            const double c = timed([&] { n[2] = f(*copy); });
            std::printf(
                "%-24s live %7.0f ms (%ld rows); views %7.0f ms (%.2f x); copy %7.0f ms "
                "(%.2f x; with the copy %.2f x)%s\n",
                what, l, n[0], v, v / l, c, c / l, (c + copyMs) / l,
                n[0] == n[1] && n[1] == n[2] ? "" : "  ROWS DIFFER");
            if (walked) {
                const double w = timed([&] { n[3] = f(*walkCopy); });
                std::printf(
                    "%-24s the copy for the walk %7.0f ms (%.2f x; with the copy %.2f x)%s\n", "",
                    w, w / l, (w + walkCopyMs) / l, n[3] == n[0] ? "" : "  ROWS DIFFER");
            }
            std::fflush(stdout);
        };
        timeOn("the walk of --all", walk, true);
        timeOn(
            "the user list",
            [](Connection& c) {
                return rowsOf(c, userListQuery(UserTypeBoxes{}, "", c.dialect()));
            },
            false);
        timeOn(
            "Everybody's groups",
            [](Connection& c) { return rowsOf(c, groupsQuery(NameParts{}, FamilyBoxes{})); },
            false);
        timeOn(
            "their counts", [](Connection& c) { return rowsOf(c, countsQuery(NameParts{})); },
            false);
        std::printf("peak resident memory %ld kB\n", statusKb("VmHWM:"));
    } catch (const RaisedError& e) {
        std::fprintf(stderr, "%s\n", e.description().c_str());
        return 1;
    }
    return 0;
}
