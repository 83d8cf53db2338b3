// The history over generated days: every statement's answers as of each
// recording equal those of the live database built as it stood that day;
// recordings killed by a real signal at many points, a disk that fills up and
// two recorders at once leave the file answering as before.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <stdexcept>
#include <thread>

#include "demo/generator_output.h"
#include "history/history_errors.h"
#include "history_fixture.h"
#include "tests/history/every_recording.h"

namespace torvane::history {
namespace {

using testing::answers;
using testing::crmScript;
using testing::fileBytes;
using testing::raisedNumber;
using testing::SqliteDatabase;
using testing::TempDir;

const HistoryOrigin kOrigin{"crm-server", "crm"};
constexpr int64_t kDay = 86400;
constexpr int64_t kFirst = 1782777600;  // 2026-06-30 00:00 UTC

GeneratorSizes sizesOfDay(int day) {
    GeneratorSizes sizes;
    sizes.users = 300;
    sizes.groups = 1500;
    sizes.grants = 800;
    sizes.seed = 7;
    sizes.day = day;
    return sizes;
}

// The generated databases, each built once for the whole test program.
SqliteDatabase& liveOfDay(int day) {
    static std::map<int, std::unique_ptr<SqliteDatabase>> built;
    auto& db = built[day];
    if (!db)
        db = std::make_unique<SqliteDatabase>(
            generatorScript(TORVANE_DEMO_GENERATOR, sizesOfDay(day)));
    return *db;
}

TEST(HistoryOverDays, EveryMomentAnswersAsTheLiveDatabaseThen) {
    TempDir dir;
    const std::string path = dir.file("access.history");
    // Recorded on some days only, as nights are missed.
    const std::vector<int> days{0, 1, 2, 3, 5, 6, 9, 10, 14};
    std::map<int, std::vector<std::string>> live;
    {
        auto history = HistoryFile::openForRecording(path);
        for (int day : days) {
            const auto outcome =
                history->record(liveOfDay(day).connection(), kOrigin, kFirst + day * kDay);
            EXPECT_GT(outcome.recording.changes, 0) << day;
            live[day] = answers(liveOfDay(day).connection());
        }
        // The last day again: nothing changed, only the time is added.
        EXPECT_EQ(history->record(liveOfDay(14).connection(), kOrigin, kFirst + 15 * kDay)
                      .recording.changes,
                  0);
    }
    auto history = HistoryFile::openForReading(path);
    const auto recordings = history->recordings();
    ASSERT_EQ(recordings.size(), days.size() + 1);
    // Random moments over the whole range, and every recording itself.
    std::mt19937_64 random(27);
    std::vector<int64_t> moments;
    for (const auto& r : recordings) moments.push_back(r.takenAt);
    for (int i = 0; i < 12; ++i)
        moments.push_back(kFirst + static_cast<int64_t>(random() % (16 * kDay)));
    for (const int64_t moment : moments) {
        // The recording standing at the moment, and the day it recorded.
        std::size_t at = 0;
        while (at + 1 < recordings.size() && recordings[at + 1].takenAt <= moment) ++at;
        const int day = at < days.size() ? days[at] : days.back();
        SCOPED_TRACE("moment " + std::to_string(moment) + ", day " + std::to_string(day));
        auto conn = history->openAsOf(recordings[at]);
        EXPECT_EQ(answers(*conn), live[day]);
    }
}

// The history of an access over the generated days, which asks only the
// recordings at which what it reads changed, answers as when every recording
// is asked: for users, for the groups of most rows and owners, for every
// user's groups and for a user with a group, in every form.
TEST(HistoryOverDays, TimelinesAnswerAsEveryRecordingDoes) {
    TempDir dir;
    const std::string path = dir.file("access.history");
    {
        auto history = HistoryFile::openForRecording(path);
        for (int day : {0, 1, 2, 3, 5, 6, 9, 10, 14})
            history->record(liveOfDay(day).connection(), kOrigin, kFirst + day * kDay);
    }
    auto history = HistoryFile::openForReading(path);
    testing::EveryRecording reference(*history);
    Connection& last = liveOfDay(14).connection();
    std::vector<TimelineQuestion> questions;
    for (const auto& row :
         testing::rowsOf(last,
                         "select usercode from sysdba.usersecurity where usercode "
                         "is not null order by userid limit 12"))
        questions.push_back({row, std::nullopt});
    for (const auto& row :
         testing::rowsOf(last,
                         "select lastname || ' ' || firstname from sysdba.userinfo "
                         "where lastname <> '' and firstname <> '' order by "
                         "userid limit 4"))
        questions.push_back({row, std::nullopt});
    std::vector<GroupKey> groups;
    for (const std::string sql :
         {"select family, name from sysdba.plugin where Type = 8 group by family, name "
          "order by count(distinct userid) desc, family, name limit 6",
          "select family, name from sysdba.plugin where userid = 'SYST00000001' and Type = "
          "8 group by family, name order by family, name limit 3"})
        for (auto rs = last.Execute(sql); !rs->atEOF(); rs->MoveNext())
            groups.push_back(
                {testing::fieldText(rs->Fields(0)), testing::fieldText(rs->Fields(1))});
    for (const auto& g : groups) questions.push_back({std::nullopt, g});
    for (std::size_t i = 0; i < 4 && i < groups.size(); ++i)
        questions.push_back({questions[i].user, groups[i]});
    long periodsChanged = 0;
    for (const auto& q : questions) {
        Timeline t;
        const std::string expected = testing::timelineAnswer(reference, q);
        EXPECT_EQ(testing::timelineAnswer(*history, q, &t), expected) << testing::questionText(q);
        for (const auto& p : t.periods) periodsChanged += p.began.after || p.ended.by;
    }
    EXPECT_GT(periodsChanged, 20);
}

// SQL Server as the recording sees it: statements in the server's T-SQL,
// whose "top (N)" the fake hands the embedded engine as its "limit N".
class TransactSqlServer : public Connection {
  public:
    explicit TransactSqlServer(Connection& real) : real_(real) {}
    void Close() override {}
    void Open(const std::string&, const std::string&, const std::string&, int32_t) override {}
    bool isOpen() const override { return true; }
    std::unique_ptr<Recordset> Execute(const std::string& sql) override {
        static const std::regex top(R"(^select top \((\d+)\) (.*)$)");
        std::smatch m;
        if (!std::regex_match(sql, m, top))
            throw std::logic_error("not the server's T-SQL: " + sql);
        ++statements;
        return real_.Execute("select " + m[2].str() + " limit " + m[1].str());
    }
    int32_t CommandTimeout() const override { return 30; }
    void setCommandTimeout(int32_t) override {}
    SqlDialect dialect() const override { return SqlDialect::TransactSql; }
    int statements = 0;

  private:
    Connection& real_;
};

TEST(HistoryOverDays, TablesLargerThanOneReadAreReadWholeInBothDialects) {
    // More groups than one statement reads: the plugin table comes in pages.
    GeneratorSizes sizes = sizesOfDay(0);
    sizes.groups = 21000;
    SqliteDatabase day0(generatorScript(TORVANE_DEMO_GENERATOR, sizes));
    sizes.day = 1;
    SqliteDatabase day1(generatorScript(TORVANE_DEMO_GENERATOR, sizes));
    TempDir dir;
    const std::string path = dir.file("access.history");
    auto history = HistoryFile::openForRecording(path);
    history->record(day0.connection(), kOrigin, kFirst);
    TransactSqlServer server(day1.connection());
    history->record(server, kOrigin, kFirst + kDay);
    // Three pages of plugin rows, one of each other table and one empty page.
    EXPECT_GE(server.statements, 7);
    const std::string everything[] = {
        "select pluginid, Type, family, name, userid, basedon, createdate from sysdba.plugin "
        "order by pluginid",
        "select accessid, seccodeid from sysdba.secrights order by accessid, seccodeid",
        "select userid, username, lastname, firstname from sysdba.userinfo order by userid",
        "select userid, usercode, type from sysdba.usersecurity order by userid",
        "select seccodeid, seccodedesc from sysdba.seccodes order by seccodeid",
    };
    const auto recordings = history->recordings();
    ASSERT_EQ(recordings.size(), 2u);
    SqliteDatabase* live[] = {&day0, &day1};
    for (int day = 0; day < 2; ++day) {
        auto past = history->openAsOf(recordings[static_cast<size_t>(day)]);
        for (const auto& sql : everything) {
            const auto rows = testing::rowsOf(*past, sql);
            EXPECT_EQ(rows, live[day]->rows(sql)) << day << ": " << sql;
            if (sql == everything[0]) {
                EXPECT_GT(rows.size(), 20000u);
            }
        }
    }
}

// Records `day` into the history at `path` in a child process; the child's
// exit status is 0 when it recorded, 10 + the error's place in `kinds` when
// it raised one of them, 99 otherwise.
const int32_t kKinds[] = {kErrRecordingFailed, kErrRecordingBusy};

pid_t recordInChild(const std::string& path, int day, int64_t takenAt,
                    rlim_t fileSizeLimit = RLIM_INFINITY) {
    const std::string livePath = liveOfDay(day).path();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    int status = 99;
    try {
        if (fileSizeLimit != RLIM_INFINITY) {
            // A full disk as the writes see it: beyond the limit a write
            // fails (EFBIG) instead of ending the process.
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        auto conn = createConnection();
        conn->Open(testing::sqliteConnectionString(livePath));
        HistoryFile::openForRecording(path)->record(*conn, kOrigin, takenAt);
        status = 0;
    } catch (const RaisedError& e) {
        for (int i = 0; i < 2; ++i)
            if (e.number() == kKinds[i]) status = 10 + i;
    } catch (...) {
    }
    ::_exit(status);
}

int exitOf(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A history holding day 0, and its answers.
struct DayZeroHistory {
    TempDir dir;
    std::string path = dir.file("access.history");
    std::string bytes;
    std::vector<std::string> dayZero;
    DayZeroHistory() {
        HistoryFile::openForRecording(path)->record(liveOfDay(0).connection(), kOrigin, kFirst);
        bytes = fileBytes(path);
        dayZero = answers(liveOfDay(0).connection());
    }
    void restore() {
        std::filesystem::remove(path + "-journal");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The file answers as it did with day 0 alone, or holds day 6 whole.
    void expectDayZeroOrWholeDaySix(bool& interrupted) {
        auto history = HistoryFile::openForReading(path);
        const auto recordings = history->recordings();
        ASSERT_GE(recordings.size(), 1u);
        ASSERT_LE(recordings.size(), 2u);
        EXPECT_EQ(answers(*history->openAsOf(recordings[0])), dayZero);
        interrupted = recordings.size() == 1;
        if (interrupted)
            EXPECT_EQ(fileBytes(path), bytes);
        else
            EXPECT_EQ(answers(*history->openAsOf(recordings[1])),
                      answers(liveOfDay(6).connection()));
    }
};

TEST(HistoryOverDays, AKilledRecordingLeavesTheFileAsItWas) {
    DayZeroHistory h;
    // How long a whole recording of day 6 takes here (the quicker of two), so
    // that the kills fall all through it: reading, comparing, writing,
    // committing.
    auto whole = std::chrono::steady_clock::duration::max();
    for (int i = 0; i < 2; ++i) {
        h.restore();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(exitOf(recordInChild(h.path, 6, kFirst + 6 * kDay)), 0);
        whole = std::min(whole, std::chrono::steady_clock::now() - start);
    }
    const auto kill = [&](pid_t pid, const std::string& when) {
        SCOPED_TRACE("killed " + when);
        ::kill(pid, SIGKILL);
        exitOf(pid);
        bool interrupted = false;
        h.expectDayZeroOrWholeDaySix(interrupted);
        // The next recording goes through.
        auto history = HistoryFile::openForRecording(h.path);
        history->record(liveOfDay(6).connection(), kOrigin, kFirst + 7 * kDay);
        EXPECT_EQ(answers(*history->openAsOf(history->recordings().back())),
                  answers(liveOfDay(6).connection()));
        return interrupted;
    };
    int interruptedCount = 0;
    constexpr int kPoints = 16;
    for (int point = 0; point < kPoints; ++point) {
        h.restore();
        const pid_t pid = recordInChild(h.path, 6, kFirst + 6 * kDay);
        std::this_thread::sleep_for(whole * point / kPoints);
        interruptedCount += kill(
            pid, "at " + std::to_string(point) + "/" + std::to_string(kPoints) + " of its time");
    }
    // Most kills fall inside the recording.
    EXPECT_GE(interruptedCount, kPoints / 3);
    // And while it writes the file: from the moment its journal is there,
    // when the file itself starts to change.
    for (int wait = 0; wait < 4; ++wait) {
        h.restore();
        const pid_t pid = recordInChild(h.path, 6, kFirst + 6 * kDay);
        while (!std::filesystem::exists(h.path + "-journal") &&
               ::waitpid(pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        std::this_thread::sleep_for(whole * wait / 16);
        EXPECT_TRUE(kill(pid, "writing, after " + std::to_string(wait) + "/16 of its time"));
    }
    // And as its commit writes the file itself, which may then be shorter
    // than its new header says until the journal puts it back.
    for (int round = 0; round < 3; ++round) {
        h.restore();
        const auto size = std::filesystem::file_size(h.path);
        const pid_t pid = recordInChild(h.path, 6, kFirst + 6 * kDay);
        std::error_code ignored;
        while (std::filesystem::file_size(h.path, ignored) == size &&
               ::waitpid(pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        kill(pid, "as the file itself is written, round " + std::to_string(round));
    }
}

TEST(HistoryOverDays, AFullDiskLeavesTheFileAsItWas) {
    DayZeroHistory h;
    const auto size = static_cast<rlim_t>(h.bytes.size());
    // With no room at all, or room for a page or two: the recording fails and
    // says so; with room for four times the file it goes through.
    const struct {
        rlim_t room;
        int status;
    } cases[] = {{0, 10}, {1024, 10}, {4096, 10}, {8192, 10}, {4 * size, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("room for " + std::to_string(c.room) + " bytes more");
        h.restore();
        EXPECT_EQ(exitOf(recordInChild(h.path, 6, kFirst + 6 * kDay, size + c.room)), c.status);
        bool interrupted = false;
        h.expectDayZeroOrWholeDaySix(interrupted);
        EXPECT_EQ(interrupted, c.status != 0);
    }
}

TEST(HistoryOverDays, TwoRecordersAtOnceMakeOneWholeHistory) {
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        const std::string path = dir.file("access.history");
        // Both may be the first, making the file.
        const pid_t a = recordInChild(path, 1, kFirst + kDay);
        const pid_t b = recordInChild(path, 2, kFirst + kDay);
        const int sa = exitOf(a), sb = exitOf(b);
        EXPECT_TRUE(sa == 0 || sa == 11) << sa;
        EXPECT_TRUE(sb == 0 || sb == 11) << sb;
        EXPECT_TRUE(sa == 0 || sb == 0);
        auto history = HistoryFile::openForReading(path);
        const auto recordings = history->recordings();
        ASSERT_EQ(recordings.size(), static_cast<size_t>((sa == 0) + (sb == 0)));
        // Whichever came last is what the history holds now.
        const auto last = answers(*history->openAsOf(recordings.back()));
        EXPECT_TRUE(last == answers(liveOfDay(1).connection()) ||
                    last == answers(liveOfDay(2).connection()));
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename(), "access.history");
    }
}

}  // namespace
}  // namespace torvane::history
