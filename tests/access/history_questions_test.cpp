// The questions of torvane-access asked of a history, on the hand-worked
// history of tests/history: the recording standing at a moment and what the
// answer says of it, the moment before the first recording, and --diff
// between two moments against --diff of snapshots written from the two
// recordings' databases as live ones; over a history wider than the pipe the
// older state goes through, the failures of either side and that no thread
// or connection outlives the call.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "access/access_report.h"
#include "access/history_questions.h"
#include "review/diff_report.h"
#include "tests/history/hand_worked_history.h"
#include "visibility/user_list.h"

namespace torvane::access {
namespace {

using testing::kDay;
using testing::kFirst;

class HistoryQuestions : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("TZ", "UTC0", 1);
        tzset();
        history_ = new testing::FakeHistory;
        testing::recordHandWorkedHistory(*history_);
    }
    static void TearDownTestSuite() {
        delete history_;
        history_ = nullptr;
    }
    static testing::FakeHistory* history_;
};

testing::FakeHistory* HistoryQuestions::history_ = nullptr;

TEST_F(HistoryQuestions, TheRecordingStandingAtAMomentAndItsBanner) {
    const struct {
        int64_t moment;
        const char* banner;
    } cases[] = {
        {kFirst, "as recorded 2026-06-30 02:00; next recording 2026-07-01 02:00"},
        {kFirst + kDay - 1, "as recorded 2026-06-30 02:00; next recording 2026-07-01 02:00"},
        {kFirst + 3 * kDay + 3600, "as recorded 2026-07-03 02:00; next recording 2026-07-04 02:00"},
        {kFirst + 5 * kDay, "as recorded 2026-07-05 02:00, the last recording"},
        {kFirst + 400 * kDay, "as recorded 2026-07-05 02:00, the last recording"},
    };
    for (const auto& c : cases) {
        const AsOf asOf = openAsOf(*history_, c.moment);
        EXPECT_EQ(recordingBanner(asOf.standing), c.banner);
        ASSERT_TRUE(asOf.conn);
    }
    // The connection is the recording's: Cole is retired on 1 July only.
    const auto typeOfCole = [](int64_t moment) {
        auto rs = openAsOf(*history_, moment)
                      .conn->Execute("select type from sysdba.usersecurity where userid = 'U3'");
        return fieldText(rs->Fields(0));
    };
    EXPECT_EQ(typeOfCole(kFirst + kDay), "R");
    EXPECT_EQ(typeOfCole(kFirst + 3 * kDay), "N");
}

TEST_F(HistoryQuestions, BeforeTheFirstRecordingSaysTheRecordedRange) {
    try {
        openAsOf(*history_, kFirst - 1);
        FAIL() << "answered before the first recording";
    } catch (const NotRecorded& e) {
        EXPECT_EQ(e.what,
                  "Nothing was recorded at or before 2026-06-30 01:59:59: the history holds "
                  "recordings from 2026-06-30 02:00 to 2026-07-05 02:00.");
    }
    testing::FakeHistory empty;
    try {
        openAsOf(empty, kFirst);
        FAIL() << "answered from an empty history";
    } catch (const NotRecorded& e) {
        EXPECT_EQ(e.what,
                  "Nothing was recorded at or before 2026-06-30 02:00: the history holds no "
                  "recording yet.");
    }
}

// --diff of the snapshot written from one recording's database, as a live
// one, against the other recording's database.
std::string diffOfFiles(const std::string& olderDb, const std::string& newerDb,
                        review::AnswerFormat format) {
    testing::TempDir dir;
    const std::string snapshot = dir.path() + "/old.csv";
    {
        auto conn = createConnection();
        conn->Open("Provider=SQLOLEDB.1;Data Source=sqlite:" + olderDb + ";Initial Catalog=x");
        std::FILE* out = std::fopen(snapshot.c_str(), "wb");
        auto writer = makeWriter(Format::Csv, out);
        answer(*conn, Question{}, *writer);
        std::fclose(out);
    }
    auto conn = createConnection();
    conn->Open("Provider=SQLOLEDB.1;Data Source=sqlite:" + newerDb + ";Initial Catalog=x");
    review::DiffReport report(format, "then", "now");
    review::diffSnapshotWithDatabase(snapshot, *conn, report);
    std::ostringstream out;
    report.writeTo(out);
    return out.str();
}

TEST_F(HistoryQuestions, DiffBetweenTwoMomentsIsTheDiffOfTheirSnapshots) {
    for (const auto format :
         {review::AnswerFormat::Text, review::AnswerFormat::Csv, review::AnswerFormat::Json}) {
        for (std::size_t since = 0; since < 6; ++since) {
            for (std::size_t until = since; until < 6; ++until) {
                review::DiffReport report(format, "then", "now");
                const DiffMoments moments =
                    diffMoments(*history_, kFirst + static_cast<int64_t>(since) * kDay + 60,
                                kFirst + static_cast<int64_t>(until) * kDay + 60, report);
                EXPECT_EQ(moments.since.recording.id, static_cast<int64_t>(since) + 1);
                EXPECT_EQ(moments.until.recording.id, static_cast<int64_t>(until) + 1);
                std::ostringstream out;
                report.writeTo(out);
                EXPECT_EQ(out.str(),
                          diffOfFiles(history_->fileOf(since), history_->fileOf(until), format))
                    << since << " to " << until;
            }
        }
    }
}

TEST_F(HistoryQuestions, DiffSinceAMomentUpToTheLastRecording) {
    review::DiffReport report(review::AnswerFormat::Text, "then", "now");
    const DiffMoments moments = diffMoments(*history_, kFirst, std::nullopt, report);
    EXPECT_EQ(moments.until.recording.id, 6);
    // From 30 June to 5 July: Cole retired and reinstated, Baker's grant
    // given and taken back, Later created and removed: only Deals moved from
    // Cole's team to Adams's.
    const review::DiffCounts& c = report.counts();
    EXPECT_EQ(c.routesGained, 1);
    EXPECT_EQ(c.routesLost, 1);
    EXPECT_EQ(c.total(), 2);
    review::DiffReport none(review::AnswerFormat::Text, "then", "now");
    diffMoments(*history_, kFirst + 3 * kDay, kFirst + 4 * kDay, none);
    EXPECT_EQ(none.counts().total(), 0);
}

TEST_F(HistoryQuestions, DiffMomentsOutOfRange) {
    review::DiffReport report(review::AnswerFormat::Text, "then", "now");
    EXPECT_THROW(diffMoments(*history_, kFirst - 1, std::nullopt, report), NotRecorded);
    try {
        diffMoments(*history_, kFirst + 2 * kDay, kFirst + kDay, report);
        FAIL() << "--until before --since";
    } catch (const NotRecorded& e) {
        EXPECT_EQ(e.what, "--until 2026-07-01 02:00 is before --since 2026-07-02 02:00.");
    }
}

// Every user of a team that owns every group sees every group: users x groups
// records of --all, megabytes of text. `later` takes the team from every
// seventh user, gives every fifth its own group and renames a group in
// letter case.
testing::CrmRows wideCrm(int users, int groups, bool later) {
    testing::CrmRows r;
    r.seccodes = {"('T1', 'G', 'The team')"};
    for (int u = 0; u < users; ++u) {
        const std::string id = "U" + std::to_string(1000 + u);
        r.userinfo.push_back("('" + id + "', '" + id + "', 'Last " + std::to_string(u % 37) +
                             "', 'First')");
        r.usersecurity.push_back("('" + id + "', 'C" + id + "', 'N')");
        if (!(later && u % 7 == 0)) r.secrights.push_back("('" + id + "', 'T1')");
        if (later && u % 5 == 0)
            r.plugin.push_back("('Q" + id + "', 8, 'Account', 'Own " + id + "', '" + id + "')");
    }
    for (int g = 0; g < groups; ++g) {
        const std::string name = later && g == 3 ? "GROUP 3" : "Group " + std::to_string(g);
        r.plugin.push_back("('P" + std::to_string(1000 + g) + "', 8, 'Contact', '" + name +
                           "', 'T1')");
    }
    r.plugin.push_back("('E1', 8, 'Ticket', 'Everyone', 'SYST00000001')");
    return r;
}

// A connection of the fake history that raises at its `failAt`-th statement
// (never when 0), and counts its statements, the rows it handed on one by one
// and the connections alive.
class FailingConnection : public Connection {
  public:
    FailingConnection(std::unique_ptr<Connection> conn, int failAt, std::string name,
                      std::atomic<int>& alive, std::atomic<int>& statements,
                      std::atomic<long>& rows)
        : conn_(std::move(conn)),
          failAt_(failAt),
          name_(std::move(name)),
          alive_(alive),
          statements_(statements),
          rows_(rows) {
        ++alive_;
    }
    ~FailingConnection() override { --alive_; }
    void Close() override { conn_->Close(); }
    void Open(const std::string& s, const std::string& u, const std::string& p,
              int32_t o) override {
        conn_->Open(s, u, p, o);
    }
    bool isOpen() const override { return conn_->isOpen(); }
    std::unique_ptr<Recordset> Execute(const std::string& sql) override {
        statement();
        return conn_->Execute(sql);
    }
    void ExecuteEachRow(const std::string& sql,
                        const std::function<void(const Recordset&)>& row) override {
        statement();
        conn_->ExecuteEachRow(sql, [&](const Recordset& rs) {
            ++rows_;
            row(rs);
        });
    }
    int32_t CommandTimeout() const override { return conn_->CommandTimeout(); }
    void setCommandTimeout(int32_t seconds) override { conn_->setCommandTimeout(seconds); }
    SqlDialect dialect() const override { return conn_->dialect(); }

  private:
    void statement() {
        const int n = ++statements_;
        if (n == failAt_)
            throw RaisedError(0x80004005, "test",
                              "statement " + std::to_string(n) + " of " + name_ + " failed");
    }
    std::unique_ptr<Connection> conn_;
    int failAt_;
    std::string name_;
    std::atomic<int>& alive_;
    std::atomic<int>& statements_;
    std::atomic<long>& rows_;
};

// The fake history with its recordings' connections refused by openAsOf or
// failing at a statement, as set per recording id.
class FailingHistory : public history::HistorySource {
  public:
    explicit FailingHistory(testing::FakeHistory& history) : history_(history) {}
    std::vector<history::RecordingInfo> recordings() override { return history_.recordings(); }
    std::unique_ptr<Connection> openAsOf(const history::RecordingInfo& recording) override {
        const std::string name = "recording " + std::to_string(recording.id);
        if (refused.count(recording.id)) throw RaisedError(0x80004005, "test", name + " refused");
        const auto failAt = failAtStatement.find(recording.id);
        return std::make_unique<FailingConnection>(
            history_.openAsOf(recording), failAt == failAtStatement.end() ? 0 : failAt->second,
            name, alive, statements[recording.id], rows[recording.id]);
    }

    std::set<int64_t> refused;
    std::map<int64_t, int> failAtStatement;
    std::atomic<int> alive{0};
    std::map<int64_t, std::atomic<int>> statements;
    std::map<int64_t, std::atomic<long>> rows;

  private:
    testing::FakeHistory& history_;
};

class WideHistory : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("TZ", "UTC0", 1);
        tzset();
        history_ = new testing::FakeHistory;
        history_->record(kFirst, wideCrm(kUsers, kGroups, false));
        history_->record(kFirst + kDay, wideCrm(kUsers, kGroups, true));
    }
    static void TearDownTestSuite() {
        delete history_;
        history_ = nullptr;
    }
    static constexpr int kUsers = 500, kGroups = 120;
    static testing::FakeHistory* history_;
};

testing::FakeHistory* WideHistory::history_ = nullptr;

TEST_F(WideHistory, AnOlderStateWiderThanThePipeIsComparedWhole) {
    for (const auto format :
         {review::AnswerFormat::Text, review::AnswerFormat::Csv, review::AnswerFormat::Json}) {
        review::DiffReport report(format, "then", "now");
        diffMoments(*history_, kFirst, std::nullopt, report);
        std::ostringstream out;
        report.writeTo(out);
        EXPECT_EQ(out.str(), diffOfFiles(history_->fileOf(0), history_->fileOf(1), format));
        if (format == review::AnswerFormat::Text) {
            const review::DiffCounts& c = report.counts();
            // A rename in letter case only is no change.
            EXPECT_EQ(c.routesLost, (kUsers + 6) / 7 * kGroups);
            EXPECT_EQ(c.routesGained, (kUsers + 4) / 5);
            // A user left with every user's groups alone has no record of
            // its own: removed.
            EXPECT_EQ(c.usersRemoved, (kUsers + 6) / 7 - (kUsers + 34) / 35);
            EXPECT_EQ(c.total(), c.routesLost + c.routesGained + c.usersRemoved);
        }
    }
    review::DiffReport back(review::AnswerFormat::Csv, "then", "now");
    diffMoments(*history_, kFirst + kDay, kFirst + kDay, back);
    EXPECT_EQ(back.counts().total(), 0);
}

TEST_F(WideHistory, EitherSideFailingIsSaidAsOneWalkAfterTheOtherWouldSayIt) {
    // The statements of one walk, counted on a history that fails nowhere.
    int olderStatements = 0, newerStatements = 0;
    long newerRows = 0;
    {
        FailingHistory counting(*history_);
        review::DiffReport report(review::AnswerFormat::Text, "then", "now");
        diffMoments(counting, kFirst, std::nullopt, report);
        olderStatements = counting.statements[1];
        newerStatements = counting.statements[2];
        newerRows = counting.rows[2];
        EXPECT_EQ(counting.alive, 0);
    }
    ASSERT_GE(olderStatements, 4);
    ASSERT_GE(newerStatements, 4);
    ASSERT_GE(newerRows, 50000);
    const int olderMiddle = olderStatements / 2 + 1, newerMiddle = newerStatements / 2 + 1;
    const struct {
        int olderFailsAt, newerFailsAt;
        bool olderRefused, newerRefused;
        std::string said;
    } cases[] = {
        {1, 0, false, false, "statement 1 of recording 1 failed"},
        {olderMiddle, 0, false, false,
         "statement " + std::to_string(olderMiddle) + " of recording 1 failed"},
        {0, 1, false, false, "statement 1 of recording 2 failed"},
        {0, newerMiddle, false, false,
         "statement " + std::to_string(newerMiddle) + " of recording 2 failed"},
        // The newer fails at once, while the older is still written: the
        // older's failure, which came first one walk after the other, is said.
        {olderMiddle, 1, false, false,
         "statement " + std::to_string(olderMiddle) + " of recording 1 failed"},
        {olderStatements, newerMiddle, false, false,
         "statement " + std::to_string(olderStatements) + " of recording 1 failed"},
        {0, 0, false, true, "recording 2 refused"},
        {olderMiddle, 0, false, true,
         "statement " + std::to_string(olderMiddle) + " of recording 1 failed"},
        {0, 0, true, false, "recording 1 refused"},
    };
    for (const auto& c : cases) {
        FailingHistory failing(*history_);
        if (c.olderFailsAt) failing.failAtStatement[1] = c.olderFailsAt;
        if (c.newerFailsAt) failing.failAtStatement[2] = c.newerFailsAt;
        if (c.olderRefused) failing.refused.insert(1);
        if (c.newerRefused) failing.refused.insert(2);
        review::DiffReport report(review::AnswerFormat::Csv, "then", "now");
        try {
            diffMoments(failing, kFirst, std::nullopt, report);
            ADD_FAILURE() << "no failure: " << c.said;
        } catch (const RaisedError& e) {
            EXPECT_EQ(e.description(), c.said);
        }
        // Nothing left running: every connection handed out is closed, the
        // older one by its own thread before it ended.
        EXPECT_EQ(failing.alive, 0) << c.said;
        // The older state is written to its end or its own failure, however
        // early the newer stopped.
        if (!c.olderRefused) {
            EXPECT_EQ(failing.statements[1], c.olderFailsAt ? c.olderFailsAt : olderStatements)
                << c.said;
        }
    }

    // The comparison itself stopping at its first changes (here the sink
    // raising): the newer's walk is stopped, neither left waiting on its
    // queue nor run to its end (it is held a few blocks of records ahead of
    // the merge), and the older's is read to its end.
    struct FullSink : review::DiffReport {
        FullSink() : DiffReport(review::AnswerFormat::Csv, "then", "now") {}
        void routeLost(const RouteRow& route) override {
            if (++lost == 10) throw std::runtime_error("no room for more changes");
            DiffReport::routeLost(route);
        }
        int lost = 0;
    } full;
    FailingHistory stopping(*history_);
    try {
        diffMoments(stopping, kFirst, std::nullopt, full);
        ADD_FAILURE() << "the sink's failure was not raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no room for more changes");
    }
    EXPECT_EQ(stopping.alive, 0);
    EXPECT_EQ(stopping.statements[1], olderStatements);
    EXPECT_LT(stopping.rows[2], newerRows / 2);
}

}  // namespace
}  // namespace torvane::access
