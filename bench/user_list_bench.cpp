// Figures for the user list on a large generated database (20 000 users,
// 200 000 groups, 100 000 grants): the server's statement against the one the
// embedded engine now runs, and the list read as the window reads it (in
// parts at once), unfiltered and with a name filter that leaves few users.
// The database is generated once into the build tree and kept; delete it to
// generate it again. Run
//   <build>/bench/user_list_bench
// Wall time suffers when the machine is busy; the processor time of this
// process (the engine runs inside it) is the steadier figure.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>
#include <string_view>

#include "bench/generated_database.h"
#include "database/database.h"
#include "visibility/queries.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr torvane::GeneratorSizes kSizes{20000, 200000, 100000, 1};

struct Run {
    double wallMs = 0, cpuMs = 0;
    long rows = 0;
    long long groups = 0;  // the sum of the counts: a check that both lists agree
};

// An empty `query` reads the list as the window does (in parts at once).
Run runOnce(torvane::Connection& conn, const std::string& query, std::string_view filter = {}) {
    Run r;
    const auto start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    for (auto rs = query.empty() ? torvane::readUserList(conn, {}, filter) : conn.Execute(query);
         !rs->atEOF(); rs->MoveNext()) {
        ++r.rows;
        r.groups += std::get<int64_t>(rs->Fields("groupCount"));
    }
    r.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    r.cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    return r;
}

// The fastest of `times` runs, so a busy moment of the machine counts less.
Run best(torvane::Connection& conn, const std::string& query, int times,
         std::string_view filter = {}) {
    Run b = runOnce(conn, query, filter);
    for (int i = 1; i < times; ++i) {
        const Run r = runOnce(conn, query, filter);
        if (r.cpuMs < b.cpuMs) b = r;
    }
    return b;
}

void compare(torvane::Connection& conn, const char* label, const std::string& filter) {
    const torvane::UserTypeBoxes all;
    const Run server = best(conn, torvane::userListQuery(all, filter), 1);
    const Run embedded =
        best(conn, torvane::userListQuery(all, filter, torvane::SqlDialect::EmbeddedSqlite), 3);
    std::printf("%-22s server's statement %9.1f ms wall %9.1f ms cpu  %5ld rows %8lld groups\n",
                label, server.wallMs, server.cpuMs, server.rows, server.groups);
    std::printf("%-22s embedded statement %9.1f ms wall %9.1f ms cpu  %5ld rows %8lld groups\n", "",
                embedded.wallMs, embedded.cpuMs, embedded.rows, embedded.groups);
    std::printf("%-22s ratio %.1fx wall, %.1fx cpu%s\n", "", server.wallMs / embedded.wallMs,
                server.cpuMs / embedded.cpuMs,
                server.rows == embedded.rows && server.groups == embedded.groups
                    ? ""
                    : "  (THE LISTS DIFFER)");
    // The processor time of the parts is the sum over their threads.
    const Run window = best(conn, "", 3, filter);
    std::printf("%-22s in parts at once    %9.1f ms wall %9.1f ms cpu  %5ld rows %8lld groups\n",
                "", window.wallMs, window.cpuMs, window.rows, window.groups);
    std::printf(
        "%-22s ratio %.1fx wall%s\n", "", server.wallMs / window.wallMs,
        server.rows == window.rows && server.groups == window.groups ? "" : "  (THE LISTS DIFFER)");
}

}  // namespace

int main() {
    try {
        const std::string path = torvane::bench::generatedDatabase(kSizes);
        auto conn = torvane::createConnection();
        conn->Open("Provider=SQLOLEDB.1;Data Source=sqlite:" + path);
        conn->setCommandTimeout(0);
        std::printf("user list, all types, %d users / %d groups / %d grants\n", kSizes.users,
                    kSizes.groups, kSizes.grants);
        compare(*conn, "no name filter", "");
        compare(*conn, "name filter \"gib\"", "gib");
    } catch (const torvane::RaisedError& e) {
        std::fprintf(stderr, "error %d: %s\n", e.number(), e.description().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
