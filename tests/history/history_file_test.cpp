// The history file on hand-worked days: what each recording finds changed,
// the answers as of each recording (exact rows, and every statement's rows
// equal to those of the live database as it stood then), and the refusals,
// each leaving the file as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "history/history_errors.h"
#include "history_fixture.h"

namespace torvane::history {
namespace {

using testing::answers;
using testing::crmScript;
using testing::fileBytes;
using testing::raisedNumber;
using testing::rowsOf;
using testing::SqliteDatabase;
using testing::TempDir;

const HistoryOrigin kOrigin{"crm-server", "crm"};
constexpr int64_t kDay = 86400;
constexpr int64_t kFirst = 1782777600;  // 2026-06-30 00:00 UTC

// Day 1; each later day changes the rows named in its comment.
std::string dayRows(int day) {
    // U1 is retired on day 2 and reinstated on day 3.
    const char* u1Type = day == 2 ? "R" : "N";
    // U3's last name is NULL on day 1 and empty from day 2.
    const char* u3Last = day == 1 ? "NULL" : "''";
    std::string rows;
    rows += "INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES\n";
    rows += "  ('U1', 'ann', 'Archer', 'Ann'), ('U2', 'bob', 'Baker', 'Bob'),\n";
    rows += "  ('U3', 'cy', " + std::string(u3Last) + ", 'Cy')\nGO\n";
    rows += "INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES\n";
    rows += "  ('U1', 'ANN', '" + std::string(u1Type) +
            "'), ('U2', 'BOB', 'N'), ('U3', 'CY', 'N')\nGO\n";
    rows += "INSERT INTO sysdba.seccodes (seccodeid, seccodedesc) VALUES\n";
    rows += "  ('SYST00000001', 'Everyone'), ('T1', 'Sales')\nGO\n";
    rows += "INSERT INTO sysdba.secrights (accessid, seccodeid) VALUES\n";
    rows += "  ('U1', 'U1'), ('U2', 'U2'), ('U3', 'U3'), ('U1', 'T1')";
    // Bob is granted the team on day 2 and the grant is taken back on day 3.
    if (day == 2) rows += ", ('U2', 'T1')";
    rows += "\nGO\n";
    rows +=
        "INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid, basedon, "
        "createdate) VALUES\n";
    // From day 2: Key Deals renamed only in letter case, Mine moved from Bob
    // to Ann, Cy's list owned by an id with a trailing blank.
    rows += day == 1
                ? "  ('P1', 8, 'Opportunity', 'Key Deals', 'T1', NULL, '2020-01-02T03:04:05'),\n"
                : "  ('P1', 8, 'Opportunity', 'KEY DEALS', 'T1', NULL, '2020-01-02T03:04:05'),\n";
    rows += day == 1 ? "  ('P2', 8, 'Account', 'Mine', 'U2', NULL, NULL),\n"
                     : "  ('P2', 8, 'Account', 'Mine', 'U1', NULL, NULL),\n";
    rows += "  ('P3', 8, 'Contact', 'All', 'SYST00000001', NULL, NULL),\n";
    rows += day == 1 ? "  ('P4', 8, 'Contact', 'Cy list', 'U3', NULL, NULL)\nGO\n"
                     : "  ('P4', 8, 'Contact', 'Cy list', 'U3 ', NULL, NULL)\nGO\n";
    return rows;
}

std::vector<std::string> bobsRoutes(Connection& conn) {
    RouteSelection bob;
    bob.users = "ui.userid = 'U2'";
    return rowsOf(conn, routesQuery(bob));
}

class HandWorkedHistory : public ::testing::Test {
  protected:
    void SetUp() override {
        auto history = HistoryFile::openForRecording(path);
        for (int day = 1; day <= 4; ++day) {
            SqliteDatabase live(crmScript(dayRows(std::min(day, 3))));
            outcomes.push_back(
                history->record(live.connection(), kOrigin, kFirst + (day - 1) * kDay));
            liveAnswers.push_back(answers(live.connection()));
        }
    }

    std::unique_ptr<Connection> asOf(int day) {
        auto history = HistoryFile::openForReading(path);
        return history->openAsOf(history->recordings().at(static_cast<size_t>(day - 1)));
    }

    TempDir dir;
    std::string path = dir.file("access.history");
    std::vector<RecordOutcome> outcomes;
    std::vector<std::vector<std::string>> liveAnswers;
};

TEST_F(HandWorkedHistory, EachRecordingCountsTheVersionsItBeganOrEnded) {
    // Day 1 begins every row: 3 users, 3 security rows, 2 codes, 4 grants, 4
    // groups. Day 2: the grant begun; Ann's type, Cy's last name and three
    // groups each end a version and begin one. Day 3: the grant ended, Ann's
    // type back. Day 4: nothing.
    std::vector<long> changes;
    for (const auto& o : outcomes) changes.push_back(o.recording.changes);
    EXPECT_EQ(changes, (std::vector<long>{16, 11, 3, 0}));
    auto history = HistoryFile::openForReading(path);
    const auto recordings = history->recordings();
    ASSERT_EQ(recordings.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(recordings[i], outcomes[i].recording);
        EXPECT_EQ(recordings[i].id, i + 1);
        EXPECT_EQ(recordings[i].takenAt, kFirst + i * kDay);
    }
    EXPECT_EQ(history->origin(), kOrigin);
}

TEST_F(HandWorkedHistory, EveryStatementAnswersAsTheLiveDatabaseDidThen) {
    for (int day = 1; day <= 4; ++day) {
        SCOPED_TRACE("day " + std::to_string(day));
        auto conn = asOf(day);
        EXPECT_EQ(answers(*conn), liveAnswers[static_cast<size_t>(day - 1)]);
    }
}

// One connection moved from recording to recording, back and forth, answers
// each as a connection of its own does, reads the versions themselves, and
// refuses what openAsOf refuses.
TEST_F(HandWorkedHistory, ACursorAnswersEachRecordingAsItsOwnConnection) {
    auto history = HistoryFile::openForReading(path);
    const auto recordings = history->recordings();
    auto cursor = history->openCursor();
    EXPECT_TRUE(cursor->readsVersions());
    for (int day : {3, 1, 4, 2, 2, 1, 3}) {
        SCOPED_TRACE("day " + std::to_string(day));
        Connection& conn = cursor->at(recordings.at(static_cast<size_t>(day - 1)));
        EXPECT_EQ(answers(conn), liveAnswers[static_cast<size_t>(day - 1)]);
    }
    Connection& conn = cursor->at(recordings.front());
    EXPECT_EQ(rowsOf(conn, "select count(*) from sysdba.plugin_versions where valid_from = 1"),
              rowsOf(conn, "select count(*) from sysdba.plugin"));
    EXPECT_NE(raisedNumber([&] { conn.Execute("delete from sysdba.plugin_versions"); }), 0);
    EXPECT_EQ(raisedNumber([&] { cursor->at(RecordingInfo{9, kFirst, 0}); }), kErrNotRecorded);
}

TEST_F(HandWorkedHistory, AGrantGivenAndTakenBack) {
    EXPECT_EQ(bobsRoutes(*asOf(1)),
              (std::vector<std::string>{
                  "Baker|Bob|BOB|N|U2|Account|Mine|own|U2|bob",
                  "Baker|Bob|BOB|N|U2|Contact|All|everyone|SYST00000001|Everyone",
              }));
    EXPECT_EQ(bobsRoutes(*asOf(2)),
              (std::vector<std::string>{
                  "Baker|Bob|BOB|N|U2|Contact|All|everyone|SYST00000001|Everyone",
                  "Baker|Bob|BOB|N|U2|Opportunity|KEY DEALS|team|T1|Sales",
              }));
    EXPECT_EQ(bobsRoutes(*asOf(3)),
              (std::vector<std::string>{
                  "Baker|Bob|BOB|N|U2|Contact|All|everyone|SYST00000001|Everyone",
              }));
}

TEST_F(HandWorkedHistory, RowsAsTheyWereByteForByte) {
    const struct {
        int day;
        const char* sql;
        std::vector<std::string> rows;
    } cases[] = {
        // Retired and reinstated.
        {1, "select type from sysdba.usersecurity where userid = 'U1'", {"N"}},
        {2, "select type from sysdba.usersecurity where userid = 'U1'", {"R"}},
        {3, "select type from sysdba.usersecurity where userid = 'U1'", {"N"}},
        // A NULL name, then an empty one.
        {1, "select lastname from sysdba.userinfo where userid = 'U3'", {"NULL"}},
        {2, "select lastname from sysdba.userinfo where userid = 'U3'", {""}},
        // Renamed only in letter case, found by either spelling as the server finds it.
        {1, "select name from sysdba.plugin where name = 'key deals'", {"Key Deals"}},
        {2, "select name from sysdba.plugin where name = 'key deals'", {"KEY DEALS"}},
        // Moved to another owner.
        {1, "select userid from sysdba.plugin where pluginid = 'P2'", {"U2"}},
        {2, "select userid from sysdba.plugin where pluginid = 'P2'", {"U1"}},
        // An id that the server's rules call equal, kept as written.
        {1, "select userid from sysdba.plugin where pluginid = 'P4'", {"U3"}},
        {2, "select userid from sysdba.plugin where pluginid = 'P4'", {"U3 "}},
        {2,
         "select count(*) from sysdba.plugin p inner join sysdba.userinfo ui on "
         "(p.userid = ui.userid) where ui.userid = 'U3'",
         {"1"}},
        // Dates come back as dates.
        {4,
         "select createdate from sysdba.plugin where pluginid = 'P1'",
         {"D:2020-01-02 03:04:05"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.day) + ": " + c.sql);
        EXPECT_EQ(rowsOf(*asOf(c.day), c.sql), c.rows);
    }
}

TEST_F(HandWorkedHistory, TheAnswerIsReadOnlyAndUnknownRecordingsAreRefused) {
    auto conn = asOf(2);
    EXPECT_NE(raisedNumber([&] { conn->Execute("delete from sysdba.plugin_versions"); }), 0);
    EXPECT_NE(raisedNumber([&] { conn->Execute("delete from sysdba.plugin"); }), 0);
    auto history = HistoryFile::openForReading(path);
    EXPECT_EQ(raisedNumber([&] {
                  history->openAsOf(RecordingInfo{9, kFirst, 0});
              }),
              kErrNotRecorded);
    EXPECT_EQ(raisedNumber([&] { history->record(*conn, kOrigin, kFirst + 10 * kDay); }),
              kErrRecordingFailed);
}

TEST(HistoryFile, MadeOnTheFirstRecordingForItsOwnerOnly) {
    TempDir dir;
    const std::string path = dir.file("new.history");
    const mode_t before = ::umask(0);
    auto history = HistoryFile::openForRecording(path);
    ::umask(before);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(history->origin(), std::nullopt);
    EXPECT_TRUE(history->recordings().empty());
    // Opened again before any recording: still a history, still empty.
    EXPECT_TRUE(HistoryFile::openForReading(path)->recordings().empty());
}

// What a refused opening says and does: the number, the file named, the file
// unchanged, nothing made beside it.
struct Refusal {
    int32_t number;
    std::string description;
};

Refusal refusalOf(const std::function<void()>& open) {
    Refusal r;
    r.number = raisedNumber(open, &r.description);
    return r;
}

void expectRefusedUntouched(const std::string& path, int32_t number, const std::string& says) {
    const std::string before = fileBytes(path);
    for (bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "for recording" : "for reading");
        const auto r = refusalOf([&] {
            if (recording)
                HistoryFile::openForRecording(path);
            else
                HistoryFile::openForReading(path);
        });
        EXPECT_EQ(r.number, number) << r.description;
        EXPECT_NE(r.description.find("'" + path + "'"), std::string::npos) << r.description;
        EXPECT_NE(r.description.find(says), std::string::npos) << r.description;
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    }
}

TEST(HistoryFile, RefusesFilesThatAreNotHistories) {
    TempDir dir;
    const std::string text = dir.file("notes.txt");
    std::ofstream(text) << "not a history at all, but long enough to be more than a header......"
                           "................................................................";
    expectRefusedUntouched(text, kErrNotAHistory, "not a database");
    const std::string empty = dir.file("empty.history");
    std::ofstream(empty).close();
    expectRefusedUntouched(empty, kErrNotAHistory, "empty");

    SqliteDatabase crm(crmScript(dayRows(1)));
    expectRefusedUntouched(crm.path(), kErrNotAHistory, "CRM database");

    const std::string other = dir.file("other.sqlite");
    sqlite3* db = nullptr;
    sqlite3_open(other.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE t (x)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    expectRefusedUntouched(other, kErrNotAHistory, "another kind");
}

TEST(HistoryFile, AMissingHistoryIsToldForQuestionsAndMadeForARecording) {
    TempDir dir;
    const std::string path = dir.file("missing.history");
    std::string said;
    EXPECT_EQ(raisedNumber([&] { HistoryFile::openForReading(path); }, &said), kErrNotAHistory);
    EXPECT_NE(said.find("Cannot read the history '" + path + "'"), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(path));
    // In a folder that is not there, nothing is made and the reason is told.
    const std::string nowhere = dir.file("no-such-folder/access.history");
    EXPECT_EQ(raisedNumber([&] { HistoryFile::openForRecording(nowhere); }, &said),
              kErrRecordingFailed);
    EXPECT_NE(said.find(nowhere), std::string::npos) << said;
}

TEST(HistoryFile, RefusesAHistoryOfANewerFormat) {
    TempDir dir;
    const std::string path = dir.file("newer.history");
    {
        SqliteDatabase live(crmScript(dayRows(1)));
        HistoryFile::openForRecording(path)->record(live.connection(), kOrigin, kFirst);
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "UPDATE meta SET value = 2 WHERE name = 'format'", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    expectRefusedUntouched(path, kErrNewerHistory, "newer");
}

TEST(HistoryFile, RefusesAnotherDatabaseAndAClockGoneBack) {
    TempDir dir;
    const std::string path = dir.file("access.history");
    SqliteDatabase live(crmScript(dayRows(1)));
    auto history = HistoryFile::openForRecording(path);
    history->record(live.connection(), kOrigin, kFirst);
    const std::string before = fileBytes(path);

    std::string said;
    EXPECT_EQ(raisedNumber(
                  [&] {
                      history->record(live.connection(), HistoryOrigin{"crm-server", "crm_test"},
                                      kFirst + kDay);
                  },
                  &said),
              kErrOtherDatabase);
    for (const char* name : {"'crm-server'", "'crm'", "'crm_test'", path.c_str()})
        EXPECT_NE(said.find(name), std::string::npos) << said;
    EXPECT_EQ(raisedNumber([&] { history->record(live.connection(), kOrigin, kFirst - 1); }, &said),
              kErrClockWentBack);
    EXPECT_NE(said.find("2026-06-30 00:00:00 UTC"), std::string::npos) << said;
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(history->recordings().size(), 1u);

    // The server's rules name the same database whatever the letter case; a
    // recording at the same second as the last is not a clock gone back.
    const auto same =
        history->record(live.connection(), HistoryOrigin{"CRM-SERVER", "CRM"}, kFirst);
    EXPECT_EQ(same.recording.changes, 0);
    EXPECT_EQ(history->recordings().size(), 2u);
}

TEST(HistoryFile, ASecondRecorderIsToldAndLeavesTheFileAlone) {
    TempDir dir;
    const std::string path = dir.file("access.history");
    SqliteDatabase day1(crmScript(dayRows(1)));
    SqliteDatabase day2(crmScript(dayRows(2)));
    HistoryFile::openForRecording(path)->record(day1.connection(), kOrigin, kFirst);
    const std::string before = fileBytes(path);

    // The other recorder holds the file as a recording does, from its start.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto history = HistoryFile::openForRecording(path);
    std::string said;
    EXPECT_EQ(
        raisedNumber([&] { history->record(day2.connection(), kOrigin, kFirst + kDay); }, &said),
        kErrRecordingBusy);
    EXPECT_NE(said.find(path), std::string::npos) << said;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(fileBytes(path), before);

    // Once it is done, the next recording goes through.
    EXPECT_EQ(history->record(day2.connection(), kOrigin, kFirst + kDay).recording.changes, 11);
}

// A live database that fails after a number of statements, as a server that
// goes away in the middle of a recording.
class FailingConnection : public Connection {
  public:
    FailingConnection(Connection& real, int statements) : real_(real), left_(statements) {}
    void Close() override {}
    void Open(const std::string&, const std::string&, const std::string&, int32_t) override {}
    bool isOpen() const override { return true; }
    std::unique_ptr<Recordset> Execute(const std::string& sql) override {
        if (left_-- <= 0) throw RaisedError(-2147467259, "Microsoft OLE DB Provider", "TCP reset");
        return real_.Execute(sql);
    }
    int32_t CommandTimeout() const override { return 30; }
    void setCommandTimeout(int32_t) override {}
    SqlDialect dialect() const override { return real_.dialect(); }

  private:
    Connection& real_;
    int left_;
};

TEST(HistoryFile, AFailureOnTheServerLeavesTheFileAsItWas) {
    TempDir dir;
    const std::string path = dir.file("access.history");
    SqliteDatabase day1(crmScript(dayRows(1)));
    SqliteDatabase day2(crmScript(dayRows(2)));
    auto history = HistoryFile::openForRecording(path);
    history->record(day1.connection(), kOrigin, kFirst);
    const std::string before = fileBytes(path);
    // After each of the five tables' statements in turn.
    for (int statements = 0; statements < 5; ++statements) {
        SCOPED_TRACE(statements);
        FailingConnection failing(day2.connection(), statements);
        std::string said;
        EXPECT_EQ(raisedNumber([&] { history->record(failing, kOrigin, kFirst + kDay); }, &said),
                  kErrRecordingFailed);
        EXPECT_NE(said.find("TCP reset"), std::string::npos) << said;
        EXPECT_NE(said.find("as it was"), std::string::npos) << said;
        EXPECT_EQ(fileBytes(path), before);
    }
    EXPECT_EQ(history->record(day2.connection(), kOrigin, kFirst + kDay).recording.changes, 11);
}

}  // namespace
}  // namespace torvane::history
