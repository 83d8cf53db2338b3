// Figures for the access review at 20 000 users, 200 000 groups and 100 000
// grants (the database access_bench and user_list_bench share), each the
// ratio of two runs measured here, one after the other:
//   --review (json and html) against one --all --format csv: processor time,
//     and its peak memory (the goal: no more processor time than --all, peak
//     memory under 100 MB);
//   --diff of two 20 000-user snapshots against writing one of them (the
//     goal: under a fifth of the time, peak memory under 64 MB); the second
//     snapshot is the first with every 50th route gone and one user's type
//     changed, as a night's changes;
//   --diff of a snapshot against the database, beside.
// Run
//   <build>/bench/review_bench

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/generated_database.h"
#include "bench/process_run.h"

namespace {

using Clock = std::chrono::steady_clock;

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

}  // namespace

int main() {
    try {
        const torvane::GeneratorSizes sizes{20000, 200000, 100000, 1};
        const std::string db = torvane::bench::generatedDatabase(sizes);
        const std::string dir = TORVANE_BENCH_DIR;
        const std::string server = "sqlite:" + db;
        std::printf("%d users, %d groups, %d grants (%s)\n", sizes.users, sizes.groups,
                    sizes.grants, db.c_str());
        const std::string a = dir + "/review-bench-a.csv", b = dir + "/review-bench-b.csv",
                          out = dir + "/review-bench.out";

        const ProcessRun all = runProgram({"--server", server, "--all", "--format", "csv"}, a);
        print("--all --format csv", all);
        const ProcessRun json =
            runProgram({"--server", server, "--review", "--format", "json"}, out);
        print("--review --format json", json);
        const ProcessRun html =
            runProgram({"--server", server, "--review", "--format", "html"}, out);
        print("--review --format html", html);
        std::printf(
            "  --review: %.2f x the processor time of --all (goal: at most 1), peak %.1f MB "
            "(goal: under 100 MB)\n",
            json.cpuMs / all.cpuMs, json.maxRssKb / 1024.0);

        nightLater(a, b);
        const ProcessRun diff = runProgram({"--diff", a, b, "--format", "csv"}, out);
        print("--diff A.csv B.csv --format csv", diff);
        const ProcessRun same = runProgram({"--diff", a, a}, out);
        print("--diff A.csv A.csv", same);
        std::printf(
            "  --diff of two snapshots: %.3f x the time of writing one (goal: under 0.2), "
            "peak %.1f MB (goal: under 64 MB)\n",
            diff.wallMs / all.wallMs, diff.maxRssKb / 1024.0);
        const ProcessRun live = runProgram({"--server", server, "--diff", b}, out);
        print("--diff B.csv (against the database)", live);
        std::printf("  --diff against the database: %.2f x the time of --all\n",
                    live.wallMs / all.wallMs);
        for (const auto& f : {a, b, out}) std::filesystem::remove(f);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "review_bench: %s\n", e.what());
        return 1;
    }
}
