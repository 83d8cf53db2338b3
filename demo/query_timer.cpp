// Times opening a database and the tool's queries on it: the user list with
// all types, the group view for "Everybody" and for the first user of the list.
//
//   demo_query_timer "sqlite:/path/demo.sqlite" [filter]
//   demo_query_timer "server;Initial Catalog=db;User Id=u;Password=p" [filter]
//
// Wall time suffers when the machine is busy; the processor time of this
// process (the embedded engine runs inside it) is the steadier figure.
// The first argument is the Data Source, or the rest of a provider connection
// string after "Data Source=".
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>

#include "database/database.h"
#include "visibility/queries.h"
#include "visibility/user_list.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Timed {
    long rows = 0;
    double ms = 0, cpuMs = 0;
    std::string firstEntry;
    torvane::RowNames firstNames;
};

// Runs the query and reads every row, as the windows do.
Timed run(torvane::Connection& conn, const std::string& query, bool userList = false) {
    Timed t;
    const auto start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    auto rs = conn.Execute(query);
    while (!rs->atEOF()) {
        if (userList && t.rows == 0) {
            t.firstEntry = torvane::userListEntry(rs->Fields("lastname"), rs->Fields("firstname"),
                                                  rs->Fields("groupCount"));
            t.firstNames = torvane::rowNames(rs->Fields("lastname"), rs->Fields("firstname"));
        }
        for (int i = 0; i < rs->fieldCount(); ++i) (void)rs->Fields(i);
        ++t.rows;
        rs->MoveNext();
    }
    t.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    t.cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    return t;
}

void print(const char* what, const Timed& t) {
    std::printf("%-28s %10.1f ms wall %10.1f ms cpu %8ld rows\n", what, t.ms, t.cpuMs, t.rows);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: demo_query_timer DATA-SOURCE [filter]\n");
        return 2;
    }
    const std::string filter = argc > 2 ? argv[2] : "";
    try {
        auto conn = torvane::createConnection();
        Timed open;
        const auto start = Clock::now();
        const std::clock_t cpuStart = std::clock();
        conn->Open(std::string("Provider=SQLOLEDB.1;Data Source=") + argv[1]);
        open.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        open.cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        print("open", open);
        conn->setCommandTimeout(0);

        // The statement the program sends: the embedded engine gets its own dialect.
        const auto userListQueryForEngine = [&conn](const torvane::UserTypeBoxes& boxes,
                                                    const std::string& words) {
            return torvane::userListQuery(boxes, words, conn->dialect());
        };
        const auto list = run(*conn, userListQueryForEngine({}, filter), true);
        print("user list (all types)", list);
        print("user list (no type ticked)",
              run(*conn, userListQueryForEngine({false, false, false, false, false, false, false},
                                                filter)));
        print("groups, Everybody", run(*conn, torvane::groupsQuery({}, {})));
        print("counts, Everybody", run(*conn, torvane::countsQuery({})));

        if (list.rows > 0) {
            const auto name = torvane::chosenNames(list.firstEntry, list.firstNames);
            std::printf("first user: \"%s\"\n", list.firstEntry.c_str());
            print("groups, first user", run(*conn, torvane::groupsQuery(name, {})));
            print("counts, first user", run(*conn, torvane::countsQuery(name)));
            print("usercode, first user", run(*conn, torvane::userCodeQuery(name)));
        }
    } catch (const torvane::RaisedError& e) {
        std::fprintf(stderr, "error %d (%s): %s\n", e.number(), e.source().c_str(),
                     e.description().c_str());
        return 1;
    }
    return 0;
}
