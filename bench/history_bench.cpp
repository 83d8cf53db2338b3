// The history at 20 000 users, 200 000 groups and 100 000 grants, recorded
// over generated days (about 1% of users, grants and groups changing each
// day): one nightly recording's time and peak memory against one
// `torvane-access --all --format csv`, the file's size per day and as
// extrapolated to a year, and a user's routes as of a recorded day.
//
//   history_bench [DAYS]      (30 days unless told, 365 for a year; each
//                              day's database is generated, recorded and
//                              removed, the first and the last are kept)
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/process_run.h"
#include "database/sqlite_script.h"
#include "demo/generator_output.h"
#include "history/history_file.h"
#include "visibility/routes.h"

namespace {

using namespace torvane;
using namespace torvane::history;
using Clock = std::chrono::steady_clock;

const HistoryOrigin kOrigin{"bench-server", "crm"};
// Day d is recorded as taken at kFirst + d * 86400, so day 1 is 1782864000.
constexpr int64_t kFirst = 1782777600;  // 2026-06-30 00:00 UTC

std::string connectionString(const std::string& path) {
    return "Provider=SQLOLEDB.1;Data Source=sqlite:" + path;
}

// A kept day is named by its number and reused by later runs. The other days share one scratch
// path that is built anew at each call, so a scratch database is good until the next such call,
// and a leftover is not mistaken for another day.
std::string dayDatabase(int day, bool keep) {
    GeneratorSizes sizes;
    sizes.users = 20000;
    sizes.groups = 200000;
    sizes.grants = 100000;
    sizes.day = day;
    const std::string path = std::string(TORVANE_BENCH_DIR) + "/history-20000-day-" +
                             (keep ? std::to_string(day) : std::string("scratch")) + ".sqlite";
    if (!keep || !std::filesystem::exists(path))
        buildSqliteDatabaseFromScript(generatorScript(TORVANE_DEMO_GENERATOR, sizes), path);
    return path;
}

// In a process of its own, so that its peak memory is the recording's.
int recordOnce(const std::string& history, const std::string& database, int64_t takenAt) {
    try {
        auto conn = createConnection();
        conn->Open(connectionString(database));
        const auto outcome =
            HistoryFile::openForRecording(history)->record(*conn, kOrigin, takenAt);
        // Goes into the output file that the parent gives runProgram; the parent judges the run by
        // the exit status.
        std::printf("%ld\n", outcome.recording.changes);
        return 0;
    } catch (const RaisedError& e) {
        std::fprintf(stderr, "%s\n", e.description().c_str());
        return 1;
    }
}

long long fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    // Checked before DAYS is read, since the benchmark starts itself with these four arguments for
    // each recording.
    if (argc == 5 && std::string(argv[1]) == "--record")
        return recordOnce(argv[2], argv[3], std::atoll(argv[4]));
    // At least two days, because the averages divide by days - 1. Text that is no number counts as
    // 0 and so becomes 2.
    const int days = argc > 1 ? std::max(2, std::atoi(argv[1])) : 30;
    // Both kept databases are ready before anything is measured; the last one is also the live
    // side of the comparisons further down.
    const std::string first = dayDatabase(0, true);
    const std::string last = dayDatabase(days - 1, true);

    const std::string out = std::string(TORVANE_BENCH_DIR) + "/history-bench.out";
    // The yardstick: this single run on day 0 is the divisor of the later ratios to --all, in time
    // and in size.
    const auto all = bench::runProgram(
        TORVANE_ACCESS_PATH, {"--server", "sqlite:" + first, "--all", "--format", "csv"}, out);
    std::printf("--all --format csv: %.0f ms wall, %ld KB peak, %ld bytes of CSV (status %d)\n",
                all.wallMs, all.maxRssKb, all.bytes, all.status);

    const std::string history = std::string(TORVANE_BENCH_DIR) + "/history-bench.history";
    // With a history left by an earlier run, day 0 would be one more recording instead of the
    // first.
    std::filesystem::remove(history);
    std::vector<long long> sizes;
    double nightly = 0, slowest = 0;
    long nightlyPeak = 0;
    for (int day = 0; day < days; ++day) {
        const bool kept = day == 0 || day == days - 1;
        const std::string database = kept ? (day == 0 ? first : last) : dayDatabase(day, false);
        // The link names this benchmark's own binary, so the child enters main with --record. Its
        // time covers the start of the process and opening the files as well as the recording.
        const auto run = bench::runProgram(
            "/proc/self/exe",
            {"--record", history, database, std::to_string(kFirst + day * 86400LL)}, out);
        if (!kept) std::filesystem::remove(database);
        sizes.push_back(fileSize(history));
        if (day < 3 || day % 30 == 0 || day == days - 1)
            std::printf(
                "recording of day %d: %.0f ms wall, %ld KB peak, file %lld bytes "
                "(status %d)\n",
                day, run.wallMs, run.maxRssKb, sizes.back(), run.status);
        std::fflush(stdout);
        // A day missing from the history would distort the average and the growth, so the first
        // failure ends the run.
        if (run.status != 0) return 1;
        // Day 0 starts from an empty history and is no nightly case, so it stays out of the
        // average, the slowest and the peak.
        if (day > 0) {
            nightly += run.wallMs;
            slowest = std::max(slowest, run.wallMs);
            nightlyPeak = std::max(nightlyPeak, run.maxRssKb);
        }
    }
    nightly /= days - 1;
    std::printf(
        "a nightly recording (days 1-%d): %.0f ms on average (%.2f x --all), slowest "
        "%.0f ms (%.2f x), peak %ld KB\n",
        days - 1, nightly, nightly / all.wallMs, slowest, slowest / all.wallMs, nightlyPeak);
    // The first file size is the base and the growth is spread over the days after it. If 30 days
    // took the file from 40 MB to 69 MB, this is 29 / 29 = 1 MB a day, and the year below comes to
    // 40 + 364 = 404 MB.
    const double perDay =
        static_cast<double>(sizes.back() - sizes.front()) / static_cast<double>(days - 1);
    std::printf("file: %lld bytes after the first recording, %lld after %d, %.0f more per day",
                sizes.front(), sizes.back(), days, perDay);
    if (days < 365)
        std::printf(
            "; a year extrapolated from %d days: %.0f bytes, %.2f x one --all csv\n", days,
            static_cast<double>(sizes.front()) + perDay * 364,
            (static_cast<double>(sizes.front()) + perDay * 364) / static_cast<double>(all.bytes));
    else
        std::printf("; %.2f x one --all csv\n",
                    static_cast<double>(sizes.back()) / static_cast<double>(all.bytes));

    // The walk of --all over every user (its statements, no CSV written) and
    // the user list, on the last day's database and as of its recording.
    const auto timed = [](const std::function<long()>& f) {
        // Gives the milliseconds and the row count f returned; both counts are printed, so that
        // unequal answers show.
        const auto start = Clock::now();
        const long n = f();
        return std::make_pair(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count(), n);
    };
    auto live = createConnection();
    live->Open(connectionString(last));
    auto lastFile = HistoryFile::openForReading(history);
    // The last recording was taken from the database that live reads, so both connections answer
    // over the same data.
    auto asOf = lastFile->openAsOf(lastFile->recordings().back());
    const auto walk = [](Connection& conn) {
        long rows = 0;
        forEachRouteOfAllUsers(conn, true, [&](const RouteRow&) { ++rows; });
        return rows;
    };
    const auto list = [](Connection& conn) {
        long rows = 0;
        for (auto rs = conn.Execute(userListQuery(UserTypeBoxes{}, "", conn.dialect()));
             !rs->atEOF(); rs->MoveNext())
            ++rows;
        return rows;
    };
    const auto liveWalk = timed([&] { return walk(*live); });
    const auto pastWalk = timed([&] { return walk(*asOf); });
    std::printf(
        "the walk of --all: live %.0f ms (%ld rows), as of the last recording %.0f ms "
        "(%ld rows), %.2f x\n",
        liveWalk.first, liveWalk.second, pastWalk.first, pastWalk.second,
        pastWalk.first / liveWalk.first);
    const auto liveList = timed([&] { return list(*live); });
    const auto pastList = timed([&] { return list(*asOf); });
    std::printf(
        "the user list: live %.0f ms (%ld rows), as of the last recording %.0f ms "
        "(%ld rows), %.2f x\n",
        liveList.first, liveList.second, pastList.first, pastList.second,
        pastList.first / liveList.first);

    // One user's routes as of the middle recording: the history opened, the
    // connection as of it made, the statement of --user run and read.
    const std::string user = "ui.userid = 'U6UJ9A000120'";
    // Three runs printed one by one, not reduced to the best. Each opens the file and the
    // connection anew inside the time; later ones can gain from the system's file cache.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto start = Clock::now();
        auto file = HistoryFile::openForReading(history);
        const auto recordings = file->recordings();
        // With 30 recordings this is index 15, the sixteenth.
        auto conn = file->openAsOf(recordings.at(recordings.size() / 2));
        RouteSelection s;
        // The text is an SQL condition and names the alias ui, which the routes statement must
        // therefore provide.
        s.users = user;
        long rows = 0;
        for (auto rs = conn->Execute(routesQuery(s)); !rs->atEOF(); rs->MoveNext()) ++rows;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::printf("a user's routes as of recording %lld: %.0f ms (%ld rows)\n",
                    static_cast<long long>(recordings.at(recordings.size() / 2).id), ms, rows);
    }
    return 0;
}
