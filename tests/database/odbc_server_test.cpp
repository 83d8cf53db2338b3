// The ODBC engine's contract against a real driver manager (unixODBC), a real
// driver (psqlODBC) and a real server (a private PostgreSQL): connecting,
// reading every kind of value, the command time-out, and the faults of a
// server that goes away while a statement runs or while rows are read.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "tests/child_run.h"
#include "database/database_errors.h"
#include "postgres_server.h"
#include "sqlite_fixture.h"
#include "odbc_private_config.h"
#include "temp_dir.h"

namespace torvane::testing {
namespace {

using Rows = std::vector<std::string>;
using namespace std::chrono_literals;

// One server per test program, started by the first test that needs it.
PostgresServer* server() {
    static std::string whyNot;
    static std::unique_ptr<PostgresServer> instance = PostgresServer::start(&whyNot);
    if (!instance) std::fprintf(stderr, "%s\n", whyNot.c_str());
    return instance.get();
}

class PgServer : public ::testing::Test {
  protected:
    void SetUp() override {
        // The driver manager reads its configuration from here, never the user's.
        useOdbcConfigIn(dir);
        pg = server();
        if (!pg) GTEST_SKIP() << "no PostgreSQL server can start here";
        // A fault test may have left it stopped.
        pg->restart();
    }

    std::unique_ptr<Connection> open(const std::string& options = {}) {
        auto conn = createConnection();
        conn->Open(pg->connectionString(options));
        return conn;
    }

    TempDir dir;
    PostgresServer* pg = nullptr;
};

// ---- connecting -------------------------------------------------------------

TEST_F(PgServer, OpensRunsAndClosesAsTheSettingsExpect) {
    auto conn = createConnection();
    EXPECT_FALSE(conn->isOpen());
    // The settings close before every open and ignore this failure.
    EXPECT_EQ(raisedNumber([&] { conn->Close(); }), kErrObjectClosed);
    conn->Open(pg->connectionString());
    ASSERT_TRUE(conn->isOpen());
    EXPECT_EQ(rowsOf(*conn->Execute("select current_user")), Rows{PostgresServer::kUser});
    conn->Close();
    EXPECT_FALSE(conn->isOpen());
    EXPECT_EQ(raisedNumber([&] { conn->Close(); }), kErrObjectClosed);
    EXPECT_EQ(raisedNumber([&] { conn->Execute("select 1"); }), kErrObjectClosed);
    // The same object opens again.
    conn->Open(pg->connectionString());
    EXPECT_EQ(rowsOf(*conn->Execute("select 1")), Rows{"1"});
}

TEST_F(PgServer, AWrongPasswordIsRefusedInTheDriversWordsWithoutThePassword) {
    const std::string wrong = "Wr0ng;Pa55word";
    auto conn = createConnection();
    std::string description;
    EXPECT_EQ(
        raisedNumber([&] { conn->Open(pg->connectionStringWithPassword(wrong)); }, &description),
        kErrUnspecified);
    EXPECT_FALSE(conn->isOpen());
    EXPECT_NE(description.find("password authentication failed"), std::string::npos) << description;
    EXPECT_EQ(description.find(wrong), std::string::npos) << description;
    EXPECT_EQ(description.find("Pa55word"), std::string::npos) << description;
    EXPECT_EQ(description.find(PostgresServer::kPassword), std::string::npos) << description;
    // and the right one still works on the same object
    conn->Open(pg->connectionString());
    EXPECT_TRUE(conn->isOpen());
}

// A host that takes the connection and then never answers: the log-in gives
// up when the connection time-out has passed instead of waiting for ever.
TEST_F(PgServer, AServerThatNeverAnswersEndsWithinTheConnectionTimeOut) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length), 0);
    const std::string silent = "Provider=sqloledb;Data Source=\"odbc:DRIVER=" + pg->driverPath() +
                               ";Servername=127.0.0.1;Port=" + std::to_string(ntohs(a.sin_port)) +
                               ";Database=postgres\";User Id=torvane;Password=x;Connect Timeout=2";
    const auto outcome = runInChild(
        [&] {
            auto conn = createConnection();
            std::string description;
            const int32_t number = raisedNumber([&] { conn->Open(silent); }, &description);
            return std::to_string(number) + " " + description;
        },
        30s);
    ::close(listener);
    ASSERT_TRUE(outcome.finished) << "the log-in hung";
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.text.rfind(std::to_string(kErrUnspecified) + " ", 0), 0u) << outcome.text;
    EXPECT_NE(outcome.text.find("timeout"), std::string::npos) << outcome.text;
}

// ---- reading ----------------------------------------------------------------

TEST_F(PgServer, ReadsNullsEmptyTextsNumbersDatesAndBooleans) {
    auto conn = open();
    conn->Execute(
        "create temporary table t (id int, name varchar(40), note text, small smallint, "
        "big bigint, price numeric(10,2), whole numeric(18,0), ratio double precision, "
        "day date, stamp timestamp, flag boolean)");
    conn->Execute(
        "insert into t values "
        "(1, 'Big accounts', '', -32768, 9007199254740993, 1234.5, 123456789012345678, 0.25, "
        "'2004-02-05', '2004-02-05 14:03:09', true), "
        "(2, null, null, null, null, null, null, null, null, null, null), "
        "(3, '', 'x', 7, -1, -0.01, -5, -1e300, '1899-12-30', '2004-12-31 23:59:59.997', false)");
    auto rs = conn->Execute("select * from t order by id");
    ASSERT_EQ(rs->fieldCount(), 11);
    // by name in any letter case, and by position
    EXPECT_EQ(std::get<std::string>(rs->Fields("NAME")), "Big accounts");
    EXPECT_EQ(std::get<std::string>(rs->Fields(1)), "Big accounts");
    EXPECT_EQ(std::get<std::string>(rs->Fields("Note")), "");
    EXPECT_EQ(std::get<int64_t>(rs->Fields("small")), -32768);
    EXPECT_EQ(std::get<int64_t>(rs->Fields("BIG")), 9007199254740993);
    EXPECT_EQ(std::get<double>(rs->Fields("price")), 1234.5);
    EXPECT_EQ(std::get<int64_t>(rs->Fields("whole")), 123456789012345678);
    EXPECT_EQ(std::get<double>(rs->Fields("ratio")), 0.25);
    EXPECT_EQ(std::get<DateTime>(rs->Fields("day")), (DateTime{2004, 2, 5, 0, 0, 0}));
    EXPECT_EQ(std::get<DateTime>(rs->Fields("stamp")), (DateTime{2004, 2, 5, 14, 3, 9}));
    EXPECT_EQ(std::get<int64_t>(rs->Fields("flag")), 1);
    rs->MoveNext();
    EXPECT_EQ(std::get<int64_t>(rs->Fields(0)), 2);
    for (int i = 1; i < 11; ++i) EXPECT_TRUE(isNull(rs->Fields(i))) << i;
    rs->MoveNext();
    EXPECT_EQ(std::get<std::string>(rs->Fields("name")), "");
    EXPECT_EQ(std::get<std::string>(rs->Fields("note")), "x");
    EXPECT_EQ(std::get<int64_t>(rs->Fields("big")), -1);
    EXPECT_EQ(std::get<double>(rs->Fields("price")), -0.01);
    EXPECT_EQ(std::get<int64_t>(rs->Fields("whole")), -5);
    EXPECT_EQ(std::get<double>(rs->Fields("ratio")), -1e300);
    EXPECT_EQ(std::get<DateTime>(rs->Fields("day")), (DateTime{1899, 12, 30, 0, 0, 0}));
    EXPECT_EQ(std::get<DateTime>(rs->Fields("stamp")), (DateTime{2004, 12, 31, 23, 59, 59}));
    EXPECT_EQ(std::get<int64_t>(rs->Fields("flag")), 0);
    rs->MoveNext();
    EXPECT_TRUE(rs->atEOF());
}

// Texts are read in chunks of the engine's buffer: lengths around its edges,
// with characters of two and four bytes in UTF-16 falling on them.
TEST_F(PgServer, TextsFromOneTo100000CharactersComeBackWhole) {
    auto conn = open();
    // seven characters, eight UTF-16 units: the last but one is a surrogate pair
    const std::string patternUtf8 = "aé€Ω漢\U0001F600z";
    for (size_t repeats :
         {size_t{1}, size_t{511}, size_t{512}, size_t{513}, size_t{1170}, size_t{12500}}) {
        std::string text;
        for (size_t i = 0; i < repeats; ++i) text += patternUtf8;
        // The literal travels out through the wide calls, the value back in chunks.
        auto rs = conn->Execute("select '" + text + "' as t, length('" + text + "') as n");
        EXPECT_EQ(std::get<int64_t>(rs->Fields("n")), static_cast<int64_t>(repeats * 7));
        EXPECT_EQ(std::get<std::string>(rs->Fields("t")), text) << repeats;
    }
    for (int length : {1, 2, 4094, 4095, 4096, 4097, 8190, 8191, 8192, 100000}) {
        auto rs = conn->Execute("select repeat('x', " + std::to_string(length - 1) + ") || '€'");
        EXPECT_EQ(std::get<std::string>(rs->Fields(0)),
                  std::string(static_cast<size_t>(length - 1), 'x') + "€")
            << length;
    }
}

TEST_F(PgServer, TextOutsideLatin1TravelsBothWays) {
    auto conn = open();
    const std::string name = "Grüße € Ωμέγα Привет 漢字 \U0001F600";
    conn->Execute("create temporary table g (name varchar(60))");
    conn->Execute("insert into g values ('" + name + "'), ('plain')");
    EXPECT_EQ(rowsOf(*conn->Execute("select name from g where name = '" + name + "'")), Rows{name});
    EXPECT_EQ(rowsOf(*conn->Execute("select count(*) from g where name like 'Grüße € Ω%'")),
              Rows{"1"});
    EXPECT_EQ(rowsOf(*conn->Execute("select upper('ωμέγα')")), Rows{"ΩΜΈΓΑ"});
}

TEST_F(PgServer, AResultWithNoRowsIsAtItsEndAtOnce) {
    auto conn = open();
    auto rs = conn->Execute("select 1 as a, 'x' as b where false");
    EXPECT_TRUE(rs->atEOF());
    EXPECT_EQ(rs->fieldCount(), 2);
    EXPECT_EQ(raisedNumber([&] { rs->Fields("a"); }), kErrNoCurrentRecord);
    EXPECT_EQ(raisedNumber([&] { rs->Fields("c"); }), kErrItemNotFound);
    // A statement without rows at all
    auto none = conn->Execute("set search_path = public");
    EXPECT_TRUE(none->atEOF());
}

// ---- the command time-out ----------------------------------------------------

TEST_F(PgServer, AStatementPastTheTimeOutFailsWithTheTimeOutNumberAndTheConnectionStaysUsable) {
    auto conn = open();
    conn->setCommandTimeout(2);
    std::string description;
    EXPECT_EQ(raisedNumber([&] { conn->Execute("select pg_sleep(10)"); }, &description),
              static_cast<int32_t>(0x80040E31))
        << description;
    EXPECT_TRUE(conn->isOpen());
    // The user list's retry: the time-out doubled, the same connection.
    conn->setCommandTimeout(conn->CommandTimeout() * 2);
    EXPECT_EQ(conn->CommandTimeout(), 4);
    EXPECT_EQ(rowsOf(*conn->Execute("select 42 from pg_sleep(2.5)")), Rows{"42"});
    EXPECT_EQ(rowsOf(*conn->Execute("select 'after'")), Rows{"after"});
}

// ---- faults ------------------------------------------------------------------

enum class Moment { InAStatement, InTheRows };
enum class Fault { BackendEnded, ServerStopped, ServerCrashed };

struct FaultCase {
    Moment moment;
    Fault fault;
};

std::string nameOf(const FaultCase& c) {
    const char* moment = c.moment == Moment::InAStatement ? "InAStatement" : "InTheRows";
    const char* fault = c.fault == Fault::BackendEnded    ? "BackendEnded"
                        : c.fault == Fault::ServerStopped ? "ServerStopped"
                                                          : "ServerCrashed";
    return std::string(fault) + moment;
}

std::string caseName(const ::testing::TestParamInfo<FaultCase>& info) {
    return nameOf(info.param);
}

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << nameOf(c);
}

class PgFault : public PgServer, public ::testing::WithParamInterface<FaultCase> {};

// A second session watches the first through pg_stat_activity and strikes
// when it is where the case wants it: running the long statement, or reading
// rows through a cursor after at least one batch of them has arrived.
TEST_P(PgFault, EndsWithAClearErrorAndTheNextConnectWorks) {
    const FaultCase c = GetParam();
    // With a cursor the driver fetches 50 rows at a time while the engine reads
    // them; the rows come slowly, so the fault lands between two batches.
    const bool rows = c.moment == Moment::InTheRows;
    auto conn = open(rows ? "UseDeclareFetch=1;Fetch=50;" : "");
    conn->setCommandTimeout(0);
    const std::string statement =
        rows ? "select i, repeat('r', 50) || pg_sleep(0.002)::text from generate_series(1, 4000) i"
             : "select 30 from pg_sleep(30)";
    const std::string watched = rows ? "fetch%" : "select 30 from pg_sleep(30)";

    std::mutex m;
    std::condition_variable done;
    bool finished = false;
    std::string watcherNote;
    std::thread watcher([&] {
        try {
            auto admin = open();
            std::string firstStart;
            const auto end = std::chrono::steady_clock::now() + 30s;
            for (;;) {
                if (std::chrono::steady_clock::now() > end) {
                    watcherNote = "the watched session never got there";
                    return;
                }
                auto rs = admin->Execute(
                    "select pid, query_start::text from pg_stat_activity "
                    "where state = 'active' and pid <> pg_backend_pid() and query ilike '" +
                    watched + "'");
                if (!rs->atEOF()) {
                    const auto pid = std::get<int64_t>(rs->Fields(0));
                    const std::string started = std::get<std::string>(rs->Fields(1));
                    // rows: a second fetch has started, so a batch was read
                    if (!rows || (!firstStart.empty() && started != firstStart)) {
                        if (c.fault == Fault::BackendEnded)
                            admin->Execute("select pg_terminate_backend(" + std::to_string(pid) +
                                           ")");
                        else
                            pg->stop(c.fault == Fault::ServerStopped
                                         ? PostgresServer::Stop::Fast
                                         : PostgresServer::Stop::Immediate);
                        break;
                    }
                    if (firstStart.empty()) firstStart = started;
                }
                std::this_thread::sleep_for(10ms);
            }
        } catch (const RaisedError& e) {
            watcherNote = "the watcher failed: " + e.description();
            return;
        }
        // The engine must give up promptly: a hang ends the program here.
        std::unique_lock<std::mutex> lock(m);
        if (!done.wait_for(lock, 30s, [&] { return finished; })) {
            std::fprintf(stderr, "the engine hung after the fault\n");
            std::_Exit(3);
        }
    });

    std::string description;
    const int32_t number = raisedNumber([&] { conn->Execute(statement); }, &description);
    {
        std::lock_guard<std::mutex> lock(m);
        finished = true;
    }
    done.notify_all();
    watcher.join();
    ASSERT_EQ(watcherNote, "");
    EXPECT_EQ(number, kErrUnspecified) << description;
    EXPECT_FALSE(description.empty());
    EXPECT_EQ(description.find(PostgresServer::kPassword), std::string::npos) << description;
    // Later commands on the broken connection fail too, and promptly.
    EXPECT_NE(raisedNumber([&] { conn->Execute("select 1"); }), 0);
    // The settings close before they connect again; closing a broken
    // connection returns.
    conn->Close();
    pg->restart();
    conn->Open(pg->connectionString());
    EXPECT_EQ(rowsOf(*conn->Execute("select 'back'")), Rows{"back"});
}

INSTANTIATE_TEST_SUITE_P(Server, PgFault,
                         ::testing::Values(FaultCase{Moment::InAStatement, Fault::BackendEnded},
                                           FaultCase{Moment::InAStatement, Fault::ServerStopped},
                                           FaultCase{Moment::InAStatement, Fault::ServerCrashed},
                                           FaultCase{Moment::InTheRows, Fault::BackendEnded},
                                           FaultCase{Moment::InTheRows, Fault::ServerStopped},
                                           FaultCase{Moment::InTheRows, Fault::ServerCrashed}),
                         caseName);

}  // namespace
}  // namespace torvane::testing
