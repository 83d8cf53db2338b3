// Figures for the questions a person waits on, at several sizes of the
// generated database (ten groups and five grants per user): one user's answer
// (torvane-access --user by usercode and by name, --group, --user with
// --group), a click on a user in the window until its grid is filled
// (bench/mainwindow/click_bench), the user list against the server's statement, and
// torvane-access --all --format csv against its raw lower bound: the same
// routes from one statement, without the grouping and the order, written as
// CSV by SQLite's own shell (`sqlite3`, Debian's package of that name) on a
// copy of the file that compares text as NOCASE does. Each figure is printed
// beside its ratio, both from this one run. Run
//   <build>/bench/query_bench [USERS...]     (2000 20000 by default)
// e.g. `query_bench 2000 20000 200000`; the databases are generated once into
// the build tree and kept (the 200 000-user one takes minutes and 700 MB).
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/generated_database.h"
#include "bench/process_run.h"
#include "database/database.h"
#include "visibility/queries.h"
#include "visibility/routes.h"
#include "visibility/user_list.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace torvane;
using torvane::bench::ProcessRun;
using torvane::bench::runProgram;

constexpr const char* kShell = "/usr/bin/sqlite3";

std::string outputPath(const char* name) {
    return std::string(TORVANE_BENCH_DIR) + "/query-bench-" + name + ".out";
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// torvane-access `runs` times: the median wall time, the last run's figures.
ProcessRun accessMedian(const std::vector<std::string>& args, int runs) {
    std::vector<double> walls;
    ProcessRun last;
    for (int i = 0; i < runs; ++i) {
        last = runProgram(TORVANE_ACCESS_PATH, args, outputPath("access"));
        walls.push_back(last.wallMs);
    }
    last.wallMs = median(walls);
    return last;
}

std::string firstText(Connection& conn, const std::string& query) {
    auto rs = conn.Execute(query);
    return rs->atEOF() ? std::string() : fieldText(rs->Fields(0));
}

// The raw lower bound of --all: every user's own and team routes with the
// user's columns and everyone's groups (once, or for each user with
// `expand`), one statement, no grouping, no order.
std::string lowerBoundStatement(bool expand) {
    const std::string groups = "p.Type = 8 and p.family in ('Account', 'Contact', 'Opportunity')";
    std::string q =
        "select ui.lastname, ui.firstname, us.usercode, us.type, ui.userid, p.family, p.name, "
        "'own', ui.userid, coalesce(ui.username, ui.userid) "
        "from userinfo ui inner join plugin p on (p.userid = ui.userid) "
        "left outer join usersecurity us on (us.userid = ui.userid) where " +
        groups +
        " union all "
        "select ui.lastname, ui.firstname, us.usercode, us.type, ui.userid, p.family, p.name, "
        "'team', sr.seccodeid, coalesce(case when sc.seccodedesc <> '' then sc.seccodedesc end, "
        "sr.seccodeid) "
        "from userinfo ui inner join secrights sr on (sr.accessid = ui.userid and not "
        "sr.seccodeid = ui.userid and not sr.seccodeid = 'SYST00000001') "
        "inner join plugin p on (p.userid = sr.seccodeid) "
        "left outer join seccodes sc on (sc.seccodeid = sr.seccodeid) "
        "left outer join usersecurity us on (us.userid = ui.userid) where " +
        groups + " union all ";
    if (expand) {
        q += "select ui.lastname, ui.firstname, us.usercode, us.type, ui.userid, p.family, "
             "p.name, 'everyone', p.userid, coalesce(case when sc.seccodedesc <> '' then "
             "sc.seccodedesc end, p.userid) "
             "from userinfo ui inner join plugin p on (p.userid = 'SYST00000001') "
             "left outer join seccodes sc on (sc.seccodeid = p.userid) "
             "left outer join usersecurity us on (us.userid = ui.userid) where " +
             groups;
    } else {
        q += "select null, null, null, null, null, p.family, p.name, 'everyone', p.userid, null "
             "from plugin p where p.userid = 'SYST00000001' and " +
             groups;
    }
    return q + ";\n";
}

bool haveShell() {
    struct stat st {};
    return ::stat(kShell, &st) == 0;
}

// A copy of `path` whose text columns compare as NOCASE, the collation the
// shell knows, its indexes rebuilt in that order; made once beside it.
std::string nocaseCopy(const std::string& path) {
    const std::string copy = path + ".nocase";
    if (std::filesystem::exists(copy)) return copy;
    std::filesystem::copy_file(path, copy + ".tmp",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string tmp = copy + ".tmp";
    const ProcessRun schema =
        runProgram(kShell,
                   {tmp,
                    "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, "
                    "'COLLATE TSQL', 'COLLATE NOCASE'); PRAGMA writable_schema = OFF;"},
                   outputPath("shell"));
    const ProcessRun reindex = runProgram(kShell, {tmp, "REINDEX;"}, outputPath("shell"));
    if (schema.status != 0 || reindex.status != 0)
        throw std::runtime_error("the shell could not make the NOCASE copy of " + path);
    std::filesystem::rename(tmp, copy);
    return copy;
}

// The shell, its statement read from a file, in CSV.
ProcessRun lowerBound(const std::string& nocase, bool expand) {
    const std::string statement = outputPath(expand ? "lower-bound-expand.sql" : "lower-bound.sql");
    if (std::FILE* f = std::fopen(statement.c_str(), "w")) {
        const std::string text = lowerBoundStatement(expand);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return runProgram(kShell, {"-readonly", "-csv", "-init", statement, nocase, ".quit"},
                      outputPath("lower-bound"));
}

struct ListRun {
    double wallMs = 0;
    long rows = 0;
    long long groups = 0;
};

// `read` hands back the list's rows.
ListRun userList(const std::function<std::unique_ptr<Recordset>()>& read) {
    ListRun r;
    const auto start = Clock::now();
    for (auto rs = read(); !rs->atEOF(); rs->MoveNext()) {
        ++r.rows;
        r.groups += std::stoll(fieldText(rs->Fields("groupCount")));
    }
    r.wallMs = msSince(start);
    return r;
}

ListRun userList(Connection& conn, const std::string& query) {
    return userList([&] { return conn.Execute(query); });
}

// --all against the lower bound, one after the other.
void allFigures(const std::string& path) {
    const std::string server = "sqlite:" + path;
    if (!haveShell()) {
        std::printf("  --all: no %s (Debian's package sqlite3) for the lower bound\n", kShell);
        return;
    }
    const std::string nocase = nocaseCopy(path);
    for (const bool expand : {false, true}) {
        std::vector<std::string> args{"--server", server, "--all", "--format", "csv"};
        if (expand) args.push_back("--expand");
        const ProcessRun program = runProgram(TORVANE_ACCESS_PATH, args, outputPath("access"));
        const ProcessRun bound = lowerBound(nocase, expand);
        const char* label = expand ? "--all --expand" : "--all";
        std::printf("  %-15s %8.0f ms wall %8.0f ms cpu %7ld KB peak %10ld bytes exit %d\n", label,
                    program.wallMs, program.cpuMs, program.maxRssKb, program.bytes, program.status);
        std::printf("  %-15s %8.0f ms wall %8.0f ms cpu %7ld KB peak %10ld bytes exit %d\n",
                    "  lower bound", bound.wallMs, bound.cpuMs, bound.maxRssKb, bound.bytes,
                    bound.status);
        std::printf("  %s / lower bound: %.2f wall, %.2f cpu (goal at most 1)\n", label,
                    program.wallMs / bound.wallMs, program.cpuMs / bound.cpuMs);
        std::fflush(stdout);
    }
    for (const char* f : {"access", "lower-bound", "shell"}) std::remove(outputPath(f).c_str());
}

// The figures in the bench's own process, after every program's: a child's
// peak memory as the system counts it starts from its parent's size.
void inProcessFigures(const std::string& path, Connection& conn) {
    // The window's figures come from a program of their own, beside the window's code.
    std::fflush(stdout);
    const std::string clicks = outputPath("clicks");
    const ProcessRun window = runProgram(TORVANE_CLICK_BENCH_PATH, {path}, clicks);
    if (std::FILE* f = std::fopen(clicks.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) std::fwrite(buf, 1, n, stdout);
        std::fclose(f);
    }
    if (window.status != 0) std::printf("  window: click_bench failed (exit %d)\n", window.status);
    std::remove(clicks.c_str());

    // The user list as the window reads it (in parts at the same time) and
    // as one embedded statement, against the server's, once each.
    const UserTypeBoxes all;
    const ListRun asWindow = userList([&] { return readUserList(conn, all, ""); });
    const ListRun embedded = userList(conn, userListQuery(all, "", conn.dialect()));
    const ListRun specified = userList(conn, userListQuery(all, ""));
    const auto agree = [&](const ListRun& r) {
        return r.rows == specified.rows && r.groups == specified.groups ? "" : "  THE LISTS DIFFER";
    };
    std::printf(
        "  user list, all types, as the window reads it (in parts at once): %8.0f ms against the "
        "server's statement's %8.0f ms: %.3fx (goal 0.07x)%s\n",
        asWindow.wallMs, specified.wallMs, asWindow.wallMs / specified.wallMs, agree(asWindow));
    std::printf("  user list, all types, one embedded statement: %8.0f ms: %.3fx%s\n",
                embedded.wallMs, embedded.wallMs / specified.wallMs, agree(embedded));
    std::fflush(stdout);
}

void figures(int users) {
    const GeneratorSizes sizes{users, users * 10, users * 5, 1};
    const std::string path = bench::generatedDatabase(sizes);
    std::printf("\n%d users, %d groups, %d grants (%ld MB)\n", sizes.users, sizes.groups,
                sizes.grants, static_cast<long>(std::filesystem::file_size(path) >> 20));
    std::fflush(stdout);
    auto conn = createConnection();
    conn->Open("Provider=SQLOLEDB.1;Data Source=sqlite:" + path);
    conn->setCommandTimeout(0);

    // One user's answers, the user in the middle of the ids.
    const std::string userid =
        firstText(*conn,
                  "select userid from sysdba.usersecurity where usercode is not null "
                  "order by userid limit 1 offset " +
                      std::to_string(users / 2));
    const std::string usercode = firstText(
        *conn, "select usercode from sysdba.usersecurity where userid = '" + userid + "'");
    const std::string name = firstText(
        *conn,
        "select lastname || ' ' || firstname from sysdba.userinfo where userid = '" + userid + "'");
    const std::string group =
        firstText(*conn,
                  "select p.family || '/' || p.name from sysdba.plugin p inner join "
                  "sysdba.secrights sr on (sr.seccodeid = p.userid) where sr.accessid = '" +
                      userid + "' and p.Type = 8 order by p.pluginid limit 1");
    const std::string server = "sqlite:" + path;
    struct Question {
        std::string label;
        std::vector<std::string> args;
    };
    const std::vector<Question> questions{
        {"--user " + usercode, {"--user", usercode}},
        {"--user \"" + name + "\"", {"--user", name}},
        {"--group \"" + group + "\"", {"--group", group}},
        {"--user " + usercode + " --group", {"--user", usercode, "--group", group}},
        {"--user NOBODY --group", {"--user", "NOBODY", "--group", group}},
    };
    for (const auto& q : questions) {
        std::vector<std::string> args{"--server", server, "--format", "csv"};
        args.insert(args.end(), q.args.begin(), q.args.end());
        const ProcessRun r = accessMedian(args, 5);
        std::printf(
            "  %-40s %7.1f ms wall (median of 5) %7ld KB peak %8ld bytes exit %d; "
            "%.2f of 50 ms\n",
            q.label.c_str(), r.wallMs, r.maxRssKb, r.bytes, r.status, r.wallMs / 50.0);
    }
    std::fflush(stdout);

    allFigures(path);
    inProcessFigures(path, *conn);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // One size, in a process of its own: the programs it starts are
        // counted from its small size, not from what an earlier size left.
        if (argc == 3 && std::string(argv[1]) == "--one-size") {
            figures(std::atoi(argv[2]));
            return 0;
        }
        std::vector<int> sizes;
        for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
        if (sizes.empty()) sizes = {2000, 20000};
        std::time_t now = std::time(nullptr);
        char date[32];
        std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&now));
        std::printf("query_bench, %s\n", date);
        std::fflush(stdout);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        int failed = 0;
        for (const int users : sizes) {
            const pid_t pid = fork();
            if (pid == 0) {
                const std::string n = std::to_string(users);
                execl(self.c_str(), self.c_str(), "--one-size", n.c_str(),
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = 1;
        }
        return failed;
    } catch (const RaisedError& e) {
        std::fprintf(stderr, "query_bench: error %d: %s\n", e.number(), e.description().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "query_bench: %s\n", e.what());
        return 1;
    }
}
