// The embedded engine against files that are not what it opened: changed,
// shortened or replaced while open, empty, or made by other programs; and
// command texts it cannot take.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/child_run.h"
#include "database/database_errors.h"
#include "sqlite_fixture.h"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::string>;

// Enough rows for the file to span many pages.
std::string peopleScript(int rows) {
    std::string script =
        "CREATE TABLE sysdba.userinfo (userid char(12) NOT NULL PRIMARY KEY, lastname "
        "varchar(32))\nGO\n";
    for (int i = 0; i < rows; ++i)
        script += "INSERT INTO sysdba.userinfo VALUES ('U" + std::to_string(i) + "', 'Name " +
                  std::to_string(i % 97) + "')\n";
    return script;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// "rows:" and the rows, or "error:" and the description.
std::string countRows(Connection& c) {
    try {
        Rows rows = rowsOf(*c.Execute("select count(*) from userinfo where lastname = 'NAME 1 '"));
        std::string out = "rows:";
        for (const auto& r : rows) out += r;
        return out;
    } catch (const RaisedError& e) {
        return "error:" + e.description();
    }
}

struct FileChange {
    const char* name;
    std::function<void(const std::string& path, const std::string& other)> change;
    const char* expected;  // what the next query gives
};

TEST(SqliteFile, ChangesUnderAnOpenConnectionGiveNewRowsOrAClearError) {
    const FileChange cases[] = {
        {"emptied", [](auto& path, auto&) { fs::resize_file(path, 0); },
         "changed while it was open and cannot be read now: the file is empty"},
        {"cut to half", [](auto& path, auto&) { fs::resize_file(path, fs::file_size(path) / 2); },
         "shorter than the database"},
        {"copied over by a smaller database",
         [](auto& path, auto& other) {
             std::ofstream(path, std::ios::binary | std::ios::trunc) << readBytes(other);
         },
         "rows:1"},
        {"renamed over by another database",
         [](auto& path, auto& other) { fs::rename(other, path); }, "rows:1"},
        {"overwritten with text",
         [](auto& path, auto&) { std::ofstream(path, std::ios::trunc) << std::string(5000, 'x'); },
         "not a database"},
    };
    for (const FileChange& c : cases) {
        SCOPED_TRACE(c.name);
        SqliteDatabase db(peopleScript(3000));
        TempDir other;
        const std::string small = other.file("small.sqlite");
        buildSqliteDatabaseFromScript(peopleScript(2), small);
        ASSERT_EQ(countRows(db.connection()), "rows:31");
        ChildOutcome outcome = runInChild([&] {
            c.change(db.path(), small);
            return countRows(db.connection());
        });
        ASSERT_TRUE(outcome.finished);
        ASSERT_EQ(outcome.signal, 0) << strsignal(outcome.signal);
        EXPECT_NE(outcome.text.find(c.expected), std::string::npos) << outcome.text;
    }
}

// A file of one row per page (a long note each) and a small table to spend
// time on: a query over the notes reads the file a page at a time and works
// for a moment on every row.
std::string slowScanScript(int rows, int small) {
    std::string script =
        "CREATE TABLE sysdba.digits (k int NOT NULL)\nGO\nCREATE TABLE sysdba.userinfo (userid "
        "char(12) NOT NULL PRIMARY KEY, note varchar(4000))\nGO\n";
    for (int k = 0; k < small; ++k)
        script += "INSERT INTO sysdba.digits VALUES (" + std::to_string(k) + ")\n";
    for (int i = 0; i < rows; ++i)
        script += "INSERT INTO sysdba.userinfo VALUES ('U" + std::to_string(i) + "', '" +
                  std::string(3000, static_cast<char>('a' + i % 26)) + "')\n";
    return script;
}

// Bytes the process's first thread has read through system calls so far;
// another thread may ask without adding to it.
uint64_t bytesRead() {
    std::ifstream io("/proc/self/task/" + std::to_string(::getpid()) + "/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// True when the file at `path` is mapped into this process's memory.
bool mapped(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.size() >= path.size() &&
            line.compare(line.size() - path.size(), path.size(), path) == 0)
            return true;
    return false;
}

// The file is cut while a statement reads it. Read through system calls, it
// answers with an error; mapped into memory, it kills the process with a bus
// error at the first page past the new end, which this test catches should
// the mapping ever be switched back on.
TEST(SqliteFile, AFileCutWhileAQueryRunsGivesAnErrorNotACrash) {
    constexpr int kRows = 600;
    SqliteDatabase db(slowScanScript(kRows, 20));
    const auto size = fs::file_size(db.path());
    ASSERT_GT(size, kRows * 4000u) << "a row per page";
    // Thousands of joined rows over cached pages per note: a second or more in
    // all, while the scan reads a page per note.
    const std::string query =
        "select count(*) from userinfo u where (select count(*) from digits a, digits b, "
        "digits c where a.k + b.k + c.k <> length(u.note)) > 0";
    ASSERT_GT(bytesRead(), 0u) << "the system tells no bytes read";
    ChildOutcome outcome = runInChild(
        [&] {
            // The cut comes once the scan has read a few pages, or at once
            // when the file is mapped: it keeps the first pages, which hold the
            // schema and the digits.
            const uint64_t before = bytesRead();
            std::atomic<bool> cut{false}, done{false};
            std::thread cutter([&] {
                while (!done && bytesRead() < before + 16 * 4096 && !mapped(db.path()))
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                if (done) return;
                fs::resize_file(db.path(), 4 * 4096);
                cut = true;
            });
            std::string result;
            try {
                db.connection().setCommandTimeout(0);
                result = "rows:" + rowsOf(*db.connection().Execute(query)).at(0);
            } catch (const RaisedError& e) {
                result = "error:" + e.description();
            }
            done = true;
            cutter.join();
            return (cut ? "" : "ended before the cut; ") + result;
        },
        std::chrono::seconds(120));
    ASSERT_TRUE(outcome.finished) << "the query did not end";
    ASSERT_EQ(outcome.signal, 0) << "killed by " << strsignal(outcome.signal);
    EXPECT_EQ(outcome.text.rfind("error:", 0), 0u) << outcome.text;
    EXPECT_NE(outcome.text.find("changed while it was read"), std::string::npos) << outcome.text;
}

TEST(SqliteFile, AFileBeingCopiedInIsRefusedUntilItIsWhole) {
    SqliteDatabase db(peopleScript(3000));
    TempDir other;
    const std::string bigger = other.file("bigger.sqlite");
    buildSqliteDatabaseFromScript(peopleScript(6000), bigger);
    const std::string bytes = readBytes(bigger);
    std::ofstream(db.path(), std::ios::binary | std::ios::trunc) << bytes.substr(0, 8192);
    std::string description;
    EXPECT_EQ(raisedNumber([&] { db.connection().Execute("select 1"); }, &description),
              kErrUnspecified);
    EXPECT_NE(description.find("being copied"), std::string::npos) << description;
    std::ofstream(db.path(), std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(countRows(db.connection()), "rows:62");
}

TEST(SqliteFile, CommandTextsWithANulAreRefusedAtOnce) {
    SqliteDatabase db(peopleScript(3));
    using namespace std::string_literals;
    const std::string texts[] = {
        "select 1;\0select 2"s,
        "\0"s,
        "select count(*) from userinfo where lastname = 'Sm\0ith'"s,
    };
    for (const std::string& text : texts) {
        ChildOutcome outcome = runInChild(
            [&] {
                std::string description;
                int32_t number = raisedNumber([&] { db.connection().Execute(text); }, &description);
                return std::to_string(number) + " " + description;
            },
            std::chrono::seconds(10));
        ASSERT_TRUE(outcome.finished) << "Execute did not return";
        EXPECT_EQ(outcome.text.rfind(std::to_string(kErrInvalidArgument) + " ", 0), 0u)
            << outcome.text;
        EXPECT_NE(outcome.text.find("holds a character the database cannot take"),
                  std::string::npos)
            << outcome.text;
    }
}

void execOrFail(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        ADD_FAILURE() << (message ? message : "") << "\n" << sql;
        sqlite3_free(message);
    }
}

// A file as another program writes it: text compared byte by byte.
void writeForeignFile(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    execOrFail(db, sql);
    sqlite3_close(db);
}

TEST(SqliteFile, FilesWithoutTheServersTextRulesAreRefusedSayingHowToConvert) {
    TempDir dir;
    const std::string path = dir.file("export.sqlite");
    writeForeignFile(path,
                     "CREATE TABLE userinfo (created datetime, visits int, lastname varchar(32));"
                     "INSERT INTO userinfo VALUES ('2004-01-01', 1, 'Smith ');");
    auto c = createConnection();
    std::string description;
    EXPECT_EQ(raisedNumber([&] { c->Open(sqliteConnectionString(path)); }, &description),
              kErrUnspecified);
    EXPECT_NE(description.find("userinfo.lastname"), std::string::npos) << description;
    EXPECT_NE(description.find("tsql2sqlite --from-sqlite '" + path + "'"), std::string::npos)
        << description;
    EXPECT_FALSE(c->isOpen());
}

// What a column holds decides, not its declared type: SQLite keeps text in a
// column of any type, and text there compares letter by letter.
TEST(SqliteFile, AnyColumnHoldingTextWithoutTheServersRulesIsRefused) {
    std::string late = "CREATE TABLE t (n int, s STRING);";
    for (int i = 0; i < 3000; ++i) late += "INSERT INTO t VALUES (" + std::to_string(i) + ", 7);";
    late += "INSERT INTO t VALUES (1, 'seven');";
    const struct {
        const char* name;
        std::string sql;
        const char* refused;  // the column named, or nothing when the file opens
    } cases[] = {
        {"declared STRING",
         "CREATE TABLE userinfo (userid STRING, lastname STRING);"
         "INSERT INTO userinfo VALUES (1, 2), ('U1', 'smith');",
         "userinfo.userid"},
        {"no declared type", "CREATE TABLE t (a, b int); INSERT INTO t VALUES (1, 2), (3, 'x');",
         "t.b"},
        {"int holding text", "CREATE TABLE t (n int); INSERT INTO t VALUES (1), ('many');", "t.n"},
        {"a date that is not one", "CREATE TABLE t (d datetime); INSERT INTO t VALUES ('soon');",
         "t.d"},
        {"a date written with a letter",
         "CREATE TABLE t (d datetime); INSERT INTO t VALUES ('2004-01-02T03:04:05');", "t.d"},
        {"text in the last row only", late, "t.s"},
        {"text in a second table",
         "CREATE TABLE a (n int); CREATE TABLE b (n int, m); INSERT INTO a VALUES (1);"
         "INSERT INTO b VALUES (2, x'00'), (3, ' ');",
         "b.m"},
        {"numbers only",
         "CREATE TABLE t (s STRING, r real, i); INSERT INTO t VALUES ('12', 1.5, 3), "
         "(NULL, '2.5', 4);",
         nullptr},
        {"dates as the tools store them",
         "CREATE TABLE t (d datetime, e date); INSERT INTO t VALUES ('2004-01-02 03:04:05', "
         "'2004-01-02'), ('2004-01-02 03:04:05.250', NULL);",
         nullptr},
        {"blobs", "CREATE TABLE t (b blob, c); INSERT INTO t VALUES (x'00ff', x'41');", nullptr},
        {"a text column that holds nothing yet", "CREATE TABLE t (s varchar(10), n int);", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("export.sqlite");
        writeForeignFile(path, c.sql);
        auto connection = createConnection();
        std::string description;
        const int32_t number =
            raisedNumber([&] { connection->Open(sqliteConnectionString(path)); }, &description);
        if (!c.refused) {
            EXPECT_EQ(number, 0) << description;
            continue;
        }
        EXPECT_EQ(number, kErrUnspecified);
        EXPECT_NE(description.find(std::string("Its column ") + c.refused + " holds text"),
                  std::string::npos)
            << description;
        EXPECT_NE(description.find("tsql2sqlite --from-sqlite"), std::string::npos) << description;
    }
}

}  // namespace
}  // namespace torvane::testing
