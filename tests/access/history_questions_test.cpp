// The questions of torvane-access asked of a history, on the hand-worked
// history of tests/history: the recording standing at a moment and what the
// answer says of it, the moment before the first recording, and --diff
// between two moments against --diff of snapshots written from the two
// recordings' databases as live ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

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

}  // namespace
}  // namespace torvane::access
