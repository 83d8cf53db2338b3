// --diff --since A --until B as a process, against --diff of the two snapshot
// files --at A --all --format csv and --at B --all --format csv, in every
// form, over histories made at random with awkward rows: names NULL and
// empty, equal but for letter case or trailing blanks, bytes that are not
// UTF-8. Only the names of the two sides differ: the recordings against the
// files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "history/history_file.h"
#include "history/moment.h"
#include "tests/access/program_run.h"
#include "tests/access/random_crm.h"
#include "tests/history/hand_worked_history.h"
#include "tests/settings/registry_home.h"
#include "tests/visibility/fixture_db.h"
#include "text/text_forms.h"

namespace torvane {
namespace {

using testing::kDay;
using testing::kFirst;
using Outcome = testing::ProgramOutcome;

constexpr int kChanges = 5;
constexpr int kDays = 30;

class DiffSinceCommand : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("TZ", "UTC0", 1);
        tzset();
        testing::useFreshRegistryHome();
        dir_ = new testing::TempDir;
        histories_ = new std::vector<std::string>;
        // Two seeds: one history of few changes a night, one of many.
        for (const auto& [seed, most] : {std::pair{20270104u, 3}, std::pair{777u, 9}}) {
            std::mt19937 rng(seed);
            testing::RandomCrm crm(rng, true);
            testing::FakeHistory days;
            const std::string live = dir_->path() + "/live.sqlite";
            const std::string history =
                dir_->path() + "/history-" + std::to_string(seed) + ".sqlite";
            auto recorder = history::HistoryFile::openForRecording(history);
            for (int day = 0; day < kDays; ++day) {
                const int changes = std::uniform_int_distribution<int>(0, most)(rng);
                for (int i = 0; i < changes && day > 0; ++i) crm.change();
                days.record(kFirst + day * kDay, crm.rows());
                {
                    std::ifstream in(days.fileOf(static_cast<std::size_t>(day)), std::ios::binary);
                    std::ofstream(live, std::ios::binary | std::ios::trunc) << in.rdbuf();
                }
                auto conn = createConnection();
                conn->Open("Provider=SQLOLEDB.1;Data Source=sqlite:" + live +
                           ";Initial Catalog=crm");
                recorder->record(*conn, {"sqlite:" + live, ""}, kFirst + day * kDay);
            }
            histories_->push_back(history);
        }
    }
    static void TearDownTestSuite() {
        delete histories_;
        delete dir_;
    }
    void SetUp() override { testing::deleteSettings(); }

    static Outcome run(const std::vector<std::string>& args) {
        std::string command = "TZ=UTC0 " + testing::shellQuoted(TORVANE_ACCESS_PATH);
        for (const auto& a : args) command += " " + testing::shellQuoted(a);
        return testing::runCommand(command, dir_->path());
    }
    // The snapshot --at `day` (a moment inside it) of `history`, as a file.
    static std::string snapshotOf(const std::string& history, int day, int64_t moment) {
        const Outcome at = run(
            {"--at", history::isoMoment(moment), "--all", "--format", "csv", "--history", history});
        EXPECT_EQ(at.status, 0) << at.err;
        const std::string path = dir_->path() + "/day-" + std::to_string(day) + ".csv";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << at.out;
        return path;
    }

    static testing::TempDir* dir_;
    static std::vector<std::string>* histories_;
};

testing::TempDir* DiffSinceCommand::dir_ = nullptr;
std::vector<std::string>* DiffSinceCommand::histories_ = nullptr;

// Every occurrence of `from` in `text` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST_F(DiffSinceCommand, IsTheDiffOfTheSnapshotsOfTheTwoMomentsInEveryForm) {
    std::mt19937 rng(4);
    const auto moment = [&](int day) {
        return kFirst + day * kDay + std::uniform_int_distribution<int64_t>(0, kDay - 1)(rng);
    };
    int changed = 0, same = 0, notUtf8 = 0;
    for (const std::string& history : *histories_) {
        // A quarter of the pairs of days at random, and the ends.
        std::vector<std::pair<int, int>> pairs = {{0, kDays - 1}, {0, 0}, {kDays - 1, kDays - 1}};
        for (int i = 0; i < 12; ++i) {
            int a = std::uniform_int_distribution<int>(0, kDays - 1)(rng);
            int b = std::uniform_int_distribution<int>(0, kDays - 1)(rng);
            pairs.emplace_back(std::min(a, b), std::max(a, b));
        }
        for (const auto& [since, until] : pairs) {
            const int64_t from = moment(since), to = std::max(from, moment(until));
            const std::string older = snapshotOf(history, since, from);
            const std::string newer = snapshotOf(history, until, to);
            const std::string olderName =
                "the recording of " + history::formatMoment(kFirst + since * kDay);
            const std::string newerName =
                "the recording of " + history::formatMoment(kFirst + until * kDay);
            for (const char* format : {"text", "csv", "json"}) {
                const std::string asked = history.substr(history.rfind('/') + 1) + " days " +
                                          std::to_string(since) + " to " + std::to_string(until) +
                                          " " + format;
                std::vector<std::string> args = {"--diff",    "--since", history::isoMoment(from),
                                                 "--history", history,   "--format",
                                                 format};
                // Up to the last recording, without --until.
                if (until != kDays - 1 || since % 2)
                    args.insert(args.end(), {"--until", history::isoMoment(to)});
                const Outcome between = run(args);
                const Outcome files = run({"--diff", older, newer, "--format", format});
                ASSERT_TRUE(files.status == 0 || files.status == kChanges)
                    << asked << ": " << files.err;
                EXPECT_EQ(between.status, files.status) << asked << ": " << between.err;
                // The file names as JSON writes them are these paths: no
                // character of theirs is escaped.
                EXPECT_EQ(between.out,
                          replaced(replaced(files.out, older, olderName), newer, newerName))
                    << asked;
                if (std::string(format) == "csv")
                    EXPECT_EQ(between.err, "torvane-access: changes from " + olderName + " to " +
                                               newerName + "\n")
                        << asked;
                else
                    EXPECT_EQ(between.err, "") << asked;
                if (std::string(format) == "json") {
                    (files.status == kChanges ? changed : same)++;
                    notUtf8 += between.out.find("\xEF\xBF\xBD") != std::string::npos;
                }
            }
        }
    }
    // The histories hold changes of every kind the pairs find, and the bytes
    // that are not UTF-8 are among them.
    EXPECT_GE(changed, 10);
    EXPECT_GE(same, 3);
    EXPECT_GE(notUtf8, 5);
}

TEST_F(DiffSinceCommand, TakesNoExpand) {
    // --diff --since compares the form --all writes without --expand: the
    // option is refused rather than ignored.
    const Outcome r = run({"--diff", "--since", history::isoMoment(kFirst), "--expand", "--history",
                           histories_->front()});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace torvane
