// Figures for the access review, each the ratio of two runs measured here,
// one after the other:
//   --review (json and html) against one --all --format csv on generated
//     databases of 2 000, 20 000 and (when asked) 200 000 users, ten groups
//     and five grants per user: wall and processor time, and peak memory (the
//     goals: time growing no faster than the data, no more processor time
//     than --all, peak memory under 64 MB at every size);
//   --diff of two 20 000-user snapshots against writing one of them (the
//     goal: under a fifth of the time, peak memory under 64 MB); the second
//     snapshot is the first with every 50th route gone and one user's type
//     changed, as a night's changes;
//   --diff of a snapshot against the database, beside.
// Run
//   <build>/bench/review_bench            2 000 and 20 000 users
//   <build>/bench/review_bench 200000     the sizes given (users), any number
// The databases are generated once into the build tree and kept (the
// 20 000-user one is the user-list benchmark's).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/generated_database.h"
#include "bench/process_run.h"

namespace {

using torvane::bench::ProcessRun;

// torvane-access with its standard output into `out`.
ProcessRun runProgram(const std::vector<std::string>& args, const std::string& out) {
    return torvane::bench::runProgram(TORVANE_ACCESS_PATH, args, out);
}

void print(const char* what, const ProcessRun& r) {
    std::printf("  %-34s %8.0f ms wall %8.0f ms cpu %7ld KB peak %11ld bytes  exit %d\n", what,
                r.wallMs, r.cpuMs, r.maxRssKb, r.bytes, r.status);
}

// The second snapshot: every 50th route record left out and the first user's
// type changed, written record by record.
void nightLater(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    std::string line;
    long n = 0;
    bool typeChanged = false;
    while (std::getline(in, line)) {
        ++n;
        if (n > 1 && n % 50 == 0) continue;
        // lastname,firstname,usercode,type,... : the type is the fourth field of
        // the records that hold no quotes.
        if (!typeChanged && n > 1 && line.find('"') == std::string::npos && line[0] != ',') {
            std::size_t at = 0;
            for (int i = 0; i < 3; ++i) at = line.find(',', at) + 1;
            const std::size_t end = line.find(',', at);
            line.replace(at, end - at, "R");
            typeChanged = true;
        }
        out << line << '\n';
    }
}

struct SizeFigures {
    int users = 0;
    ProcessRun all, json, html;
};

// --all, then --review in JSON and HTML on the database of `users`; the
// snapshot --all wrote is left at `snapshot`.
SizeFigures measure(int users, const std::string& snapshot, const std::string& out) {
    const torvane::GeneratorSizes sizes{users, users * 10, users * 5, 1};
    const std::string db = torvane::bench::generatedDatabase(sizes);
    const std::string server = "sqlite:" + db;
    std::printf("%d users, %d groups, %d grants (%s)\n", sizes.users, sizes.groups, sizes.grants,
                db.c_str());
    SizeFigures f;
    f.users = users;
    f.all = runProgram({"--server", server, "--all", "--format", "csv"}, snapshot);
    print("--all --format csv", f.all);
    f.json = runProgram({"--server", server, "--review", "--format", "json"}, out);
    print("--review --format json", f.json);
    f.html = runProgram({"--server", server, "--review", "--format", "html"}, out);
    print("--review --format html", f.html);
    std::printf(
        "  --review: %.2f x the processor time of --all (goal: at most 1), peak %.1f MB json, "
        "%.1f MB html (goal: under 64 MB)\n",
        f.json.cpuMs / f.all.cpuMs, f.json.maxRssKb / 1024.0, f.html.maxRssKb / 1024.0);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::vector<int> sizes;
        for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
        if (sizes.empty()) sizes = {2000, 20000};
        const std::string dir = TORVANE_BENCH_DIR;
        const std::string a = dir + "/review-bench-a.csv", b = dir + "/review-bench-b.csv",
                          out = dir + "/review-bench.out";

        std::vector<SizeFigures> figures;
        for (const int users : sizes) {
            figures.push_back(measure(users, a, out));
            if (users != 20000) continue;
            const std::string server =
                "sqlite:" + torvane::bench::generatedDatabase({users, users * 10, users * 5, 1});
            nightLater(a, b);
            const ProcessRun diff = runProgram({"--diff", a, b, "--format", "csv"}, out);
            print("--diff A.csv B.csv --format csv", diff);
            const ProcessRun same = runProgram({"--diff", a, a}, out);
            print("--diff A.csv A.csv", same);
            std::printf(
                "  --diff of two snapshots: %.3f x the time of writing one (goal: under 0.2), "
                "peak %.1f MB (goal: under 64 MB)\n",
                diff.wallMs / figures.back().all.wallMs, diff.maxRssKb / 1024.0);
            const ProcessRun live = runProgram({"--server", server, "--diff", b}, out);
            print("--diff B.csv (against the database)", live);
            std::printf("  --diff against the database: %.2f x the time of --all\n",
                        live.wallMs / figures.back().all.wallMs);
        }

        // The table of the sizes, each size's growth against the one before.
        std::printf("\n%8s | %21s | %21s | %21s | %s\n", "users", "--all csv", "--review json",
                    "--review html", "json growth: time for the data's");
        for (std::size_t i = 0; i < figures.size(); ++i) {
            const SizeFigures& f = figures[i];
            const auto cell = [](const ProcessRun& r) {
                char t[64];
                std::snprintf(t, sizeof t, "%7.2f s %6.1f MB", r.wallMs / 1000.0,
                              r.maxRssKb / 1024.0);
                return std::string(t);
            };
            std::string growth = "-";
            if (i > 0) {
                const SizeFigures& p = figures[i - 1];
                char t[64];
                std::snprintf(t, sizeof t, "%.1fx for %.0fx", f.json.wallMs / p.json.wallMs,
                              static_cast<double>(f.users) / p.users);
                growth = t;
            }
            std::printf("%8d | %21s | %21s | %21s | %s (%.2fx --all)\n", f.users,
                        cell(f.all).c_str(), cell(f.json).c_str(), cell(f.html).c_str(),
                        growth.c_str(), f.json.wallMs / f.all.wallMs);
        }
        for (const auto& f : {a, b, out}) std::filesystem::remove(f);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "review_bench: %s\n", e.what());
        return 1;
    }
}
