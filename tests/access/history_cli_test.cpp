// torvane-access over a recorded history, as a process: the hand-worked
// history of tests/history recorded day by day into a real history file,
// then every question --at a moment against the same question asked live of
// a database built as it stood then, in every form; --timeline and
// --diff --since; --record with its two statuses, from the stored settings;
// and the refusals, each with its status and nothing on standard output.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "database/sqlite_script.h"
#include "history/history_file.h"
#include "history/moment.h"
#include "database/tsql_collation.h"
#include "visibility/routes.h"
#include "settings/config.h"
#include "tests/history/hand_worked_history.h"
#include "tests/settings/registry_home.h"
#include "tests/access/program_run.h"
#include "tests/access/random_crm.h"
#include "tests/visibility/fixture_db.h"

namespace torvane {
namespace {

using testing::kDay;
using testing::kFirst;
using testing::readTextFile;
using testing::TempDir;

using Outcome = testing::ProgramOutcome;

using testing::shellQuoted;

// The days of the hand-worked history, as the fake one holds them.
using Days = testing::FakeHistory;

// Statuses by which a caller can tell answers apart without reading text. In these tests --diff
// ends with 5 when something changed and 0 when nothing did, --record ends with 7 when the
// database is as it was last recorded, and 8 means that the moment lies before the first
// recording.
constexpr int kChanges = 5, kDoesNotSee = 6, kRecordedNoChange = 7, kNotRecorded = 8;

// Holds the same six days twice: as one database file per day, which liveOn asks directly, and as
// recordings in one history file, which at asks. Most tests compare the two answers. The files are
// shared by the suite, so a test that records has to use a history file of its own, and live_
// stays as the last day left it.
class HistoryCommand : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // This process formats moments in local time for some expected texts, so it needs the same
        // zone as the program it runs. tzset makes the C library take up the changed variable.
        setenv("TZ", "UTC0", 1);
        tzset();
        testing::useFreshRegistryHome();
        dir_ = new TempDir;
        days_ = new Days;
        testing::recordHandWorkedHistory(*days_);
        // The live database at one place, as a server is one, rebuilt as it
        // stood each day and recorded with that day's time.
        live_ = new std::string(dir_->path() + "/crm.sqlite");
        history_ = new std::string(dir_->path() + "/history.sqlite");
        auto recorder = history::HistoryFile::openForRecording(*history_);
        const auto recordings = days_->recordings();
        // The days are recorded from the earliest to the latest. The connection belongs to the
        // loop body and is closed at its end, so the file is not open here when the next day's
        // copy replaces it. The recorder stays open throughout.
        for (std::size_t i = 0; i < recordings.size(); ++i) {
            copyDay(i, *live_);
            auto conn = open(*live_);
            recorder->record(*conn, {"sqlite:" + *live_, ""}, recordings[i].takenAt);
        }
    }
    static void TearDownTestSuite() {
        delete days_;
        delete live_;
        delete history_;
        delete dir_;
    }
    void SetUp() override { testing::deleteSettings(); }

    // Opens a database file in this process through the library's own connection, as recording
    // needs. The questions themselves are put by the separate program.
    static std::unique_ptr<Connection> open(const std::string& file) {
        auto conn = createConnection();
        conn->Open("Provider=SQLOLEDB.1;Data Source=sqlite:" + file + ";Initial Catalog=crm");
        return conn;
    }
    // Truncating matters when a day's file is shorter than the one it replaces, as old bytes would
    // otherwise remain at its end. Both streams close on return, so the copy is complete for
    // whoever opens it next.
    static void copyDay(std::size_t day, const std::string& to) {
        std::ifstream in(days_->fileOf(day), std::ios::binary);
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
    }

    // The zone is set in front of the command, so the times the program prints and reads without a
    // zone are UTC wherever the tests run.
    static Outcome run(const std::vector<std::string>& args) {
        std::string command = "TZ=UTC0 " + shellQuoted(TORVANE_ACCESS_PATH);
        for (const auto& a : args) command += " " + shellQuoted(a);
        return testing::runCommand(command, dir_->path());
    }
    static Outcome at(const std::string& when, std::vector<std::string> args) {
        args.insert(args.end(), {"--at", when, "--history", *history_});
        return run(args);
    }
    // The same question asked live of the database as it stood on `day`.
    static Outcome liveOn(std::size_t day, std::vector<std::string> args) {
        // Each day has a path of its own, different from live_. An output that names its server
        // therefore differs between this answer and the one from the history, and the tests of
        // such outputs have to allow for it.
        const std::string then = dir_->path() + "/day" + std::to_string(day) + ".sqlite";
        copyDay(day, then);
        args.insert(args.end(), {"--server", "sqlite:" + then});
        return run(args);
    }
    static std::string save(const std::string& name, const std::string& text) {
        const std::string path = dir_->path() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // GeneratedHistory shares these pointers. That works because GoogleTest tears one suite down
    // before it sets up the next, and each set-up assigns all of them again.
    static TempDir* dir_;
    static Days* days_;
    static std::string *live_, *history_;
};

TempDir* HistoryCommand::dir_ = nullptr;
Days* HistoryCommand::days_ = nullptr;
std::string* HistoryCommand::live_ = nullptr;
std::string* HistoryCommand::history_ = nullptr;

// A line cut off the front of a text.
std::string firstLine(std::string& text) {
    // Returns the line without its LF and leaves the rest in `text`: "a\nb" gives "a" and leaves
    // "b". Without an LF the whole text is returned and nothing is left, so calling it again gives
    // an empty line.
    const auto end = text.find('\n');
    std::string line = text.substr(0, end);
    text.erase(0, end == std::string::npos ? text.size() : end + 1);
    return line;
}

// Every question, --at a moment of each day, answers what the live question
// answers on the database as it stood that day; text says the recording on
// its first line, csv and json on standard error.
TEST_F(HistoryCommand, EveryQuestionAtAMomentIsTheLiveAnswerOfThatDay) {
    // The security row behind BBAKER is gone from the recording of 2026-07-03 on. The questions
    // that use this code therefore cover days on which the user has it as well as days on which
    // nobody does.
    const std::vector<std::vector<std::string>> questions = {
        {"--user", "Cole Cy"},
        {"--user", "BBAKER"},
        {"--group", "Contact/Team list"},
        {"--group", "Account/Shared"},
        {"--group", "Account/Shared", "--expand"},
        {"--all"},
        {"--all", "--expand"},
        {"--user", "BBAKER", "--group", "Contact/Team list"},
        {"--user", "CCOLE", "--group", "Opportunity/Deals"},
    };
    const char* banners[] = {
        "as recorded 2026-06-30 02:00; next recording 2026-07-01 02:00",
        "as recorded 2026-07-01 02:00; next recording 2026-07-02 02:00",
        "as recorded 2026-07-02 02:00; next recording 2026-07-03 02:00",
        "as recorded 2026-07-03 02:00; next recording 2026-07-04 02:00",
        "as recorded 2026-07-04 02:00; next recording 2026-07-05 02:00",
        "as recorded 2026-07-05 02:00, the last recording",
    };
    for (std::size_t day = 0; day < 6; ++day) {
        // One hour after the recording of that day, so the moment falls between two recordings and
        // the earlier one must answer. For day 1 this is 2026-07-01 03:00, answered from 02:00.
        // The last day has no later recording, and its banner says so.
        const std::string when =
            history::isoMoment(kFirst + static_cast<int64_t>(day) * kDay + 3600);
        for (const auto& q : questions) {
            for (const char* format : {"text", "csv", "json"}) {
                auto args = q;
                args.insert(args.end(), {"--format", format});
                const Outcome live = liveOn(day, args);
                Outcome past = at(when, args);
                std::string what = when;
                for (const auto& a : q) what += " " + a;
                what += std::string(" ") + format;
                EXPECT_EQ(past.status, live.status) << what << "\n" << past.err;
                // A question that finds no such user or group answers
                // nothing, as the live one: no banner on standard output.
                const bool found = live.status != 1;
                if (std::string(format) == "text") {
                    if (found) {
                        // Reading the banner also removes it from past.out, so the comparison of
                        // the whole output further down sees only the answer.
                        EXPECT_EQ(firstLine(past.out), banners[day]) << what;
                    }
                    EXPECT_EQ(past.err, live.err) << what;
                } else {
                    // In these forms the banner goes to standard error even when nothing is found,
                    // followed by whatever the live question writes there.
                    EXPECT_EQ(past.err,
                              std::string("torvane-access: ") + banners[day] + "\n" + live.err)
                        << what;
                }
                EXPECT_EQ(past.out, live.out) << what;
            }
        }
    }
}

// The review names the server the history belongs to and its own run time;
// the rest is the live review of that day.
TEST_F(HistoryCommand, TheReviewAtAMomentInEveryForm) {
    for (std::size_t day : {std::size_t{0}, std::size_t{3}}) {
        // Exactly the moment of a recording, without the added hour: a recording counts from its
        // own moment on.
        const std::string when = history::isoMoment(kFirst + static_cast<int64_t>(day) * kDay);
        for (const char* format : {"text", "csv", "json", "html"}) {
            const Outcome live = liveOn(day, {"--review", "--format", format});
            Outcome past = at(when, {"--review", "--format", format});
            ASSERT_EQ(past.status, 0) << past.err;
            ASSERT_EQ(live.status, 0) << live.err;
            if (std::string(format) == "text") {
                firstLine(past.out);  // the banner
                // The title line differs in server and time, so it is cut from both sides. On the
                // history's side it must name live_, the place that was recorded, though the
                // program never opens that database here.
                std::string liveOut = live.out;
                // "Access review of SERVER, TIME"
                EXPECT_EQ(firstLine(past.out).rfind("Access review of sqlite:" + *live_ + ", ", 0),
                          0u);
                firstLine(liveOut);
                EXPECT_EQ(past.out, liveOut) << format;
            } else {
                EXPECT_NE(past.err.find("as recorded"), std::string::npos) << format;
                // Only the presence of the server's name is tested for JSON and HTML, since server
                // and run time make the outputs differ from the live ones. For CSV just the banner
                // on standard error is checked.
                if (std::string(format) != "csv") {
                    EXPECT_NE(past.out.find("sqlite:" + *live_), std::string::npos) << format;
                }
            }
        }
    }
}

TEST_F(HistoryCommand, DiffOfASnapshotAgainstAMoment) {
    // The snapshot of day 0 is the old side throughout. For day 0 it is compared with the very
    // state it was taken from, and for later days with more and more changes.
    const Outcome snapshot = liveOn(0, {"--all", "--format", "csv"});
    ASSERT_EQ(snapshot.status, 0);
    const std::string old = save("day0.csv", snapshot.out);
    for (std::size_t day = 0; day < 6; ++day) {
        const std::string when = history::isoMoment(kFirst + static_cast<int64_t>(day) * kDay);
        const Outcome live = liveOn(day, {"--diff", old, "--format", "csv"});
        const Outcome past = at(when, {"--diff", old, "--format", "csv"});
        EXPECT_EQ(past.status, live.status) << day;
        EXPECT_EQ(past.out, live.out) << day;
        Outcome text = at(when, {"--diff", old});
        EXPECT_EQ(text.status, live.status);
        // Drops the banner, so that the next line read is the title of the changes. Only the
        // beginning of the title is compared, up to the colon; what follows depends on the day.
        firstLine(text.out);
        EXPECT_EQ(firstLine(text.out).rfind(
                      "Changes from " + old + " to the recording of " +
                          history::formatMoment(kFirst + static_cast<int64_t>(day) * kDay) + ": ",
                      0),
                  0u)
            << day;
    }
}

TEST_F(HistoryCommand, BeforeTheFirstRecordingNothingIsAnswered) {
    for (const auto& q : std::vector<std::vector<std::string>>{
             {"--user", "BBAKER"}, {"--all", "--format", "csv"}, {"--review"}}) {
        // One minute before the first recording at 02:00. There is no earlier state to fall back
        // on, so no answer is given, not even a CSV header, and the message says which moments the
        // history covers.
        const Outcome r = at("2026-06-30T01:59Z", q);
        EXPECT_EQ(r.status, kNotRecorded);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "torvane-access: Nothing was recorded at or before 2026-06-30 01:59: the "
                  "history holds recordings from 2026-06-30 02:00 to 2026-07-05 02:00.\n");
    }
    // The same range in another zone's local time, TZ honoured.
    std::string command = "TZ=CET-1CEST,M3.5.0,M10.5.0/3 " + shellQuoted(TORVANE_ACCESS_PATH) +
                          " --all --at 2026-06-30T03:59 --history " + shellQuoted(*history_) +
                          " 2>&1 >/dev/null";
    // Run through popen because run always sets the zone to UTC. In this zone summer time is two
    // hours ahead of UTC, so 03:59 without a zone means 01:59 UTC and the first recording shows as
    // 04:00. The order of the redirections sends standard error into the pipe and throws standard
    // output away.
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    char buffer[512] = {};
    // Reads until the program closes its end or the buffer is full, before pclose waits for it to
    // finish. The byte left over in the buffer stays zero.
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    const int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), kNotRecorded);
    EXPECT_EQ(std::string(buffer, n),
              "torvane-access: Nothing was recorded at or before 2026-06-30 03:59: the history "
              "holds recordings from 2026-06-30 04:00 to 2026-07-05 04:00.\n");
}

TEST_F(HistoryCommand, TimelinesInEveryForm) {
    Outcome text = run({"--timeline", "--user", "BBAKER", "--history", *history_});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    // A change is known only to lie between two recordings, so each beginning and end is given as
    // such a pair. The usercode is missing where the period was still held after the security row
    // went: Account/Later was last seen on 07-04, Contact/Team list on 07-01.
    EXPECT_EQ(text.out,
              "Over the 6 recordings from 2026-06-30 02:00 to 2026-07-05 02:00\n"
              "Baker Bob sees Account/Later through own: began between 2026-07-01 02:00 and "
              "2026-07-02 02:00; ended between 2026-07-04 02:00 and 2026-07-05 02:00\n"
              "Baker Bob sees Account/Shared through everyone: held at the first recording, "
              "2026-06-30 02:00; still held at the last recording, 2026-07-05 02:00\n"
              "Baker Bob (BBAKER) sees Contact/Team list through team Team One (T1): began "
              "between 2026-06-30 02:00 and 2026-07-01 02:00; ended between 2026-07-01 02:00 and "
              "2026-07-02 02:00\n"
              "Between 2026-07-02 02:00 and 2026-07-03 02:00: the security row of Baker Bob "
              "(BBAKER) (type N) was removed\n");
    const Outcome csv = run(
        {"--timeline", "--group", "Opportunity/Deals", "--format", "csv", "--history", *history_});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.err,
              "torvane-access: Over the 6 recordings from 2026-06-30 02:00 to 2026-07-05 02:00\n");
    // An empty began_after means that the access was already there at the first recording, and an
    // empty ended_by that it is still there at the last. The owner's change from T2 to T1 lies in
    // the same interval in which Cole's access ends and Adams's begins. Times are UTC with a Z,
    // unlike the local times of the text form.
    EXPECT_EQ(csv.out,
              "entry,lastname,firstname,usercode,type,userid,family,name,route,via_id,via_name,"
              "old_value,new_value,began_after,began_by,ended_after,ended_by\r\n"
              "access,Adams,Amy,AADAMS,N,U1,Opportunity,Deals,team,T1,Team "
              "One,,,2026-07-02T02:00:00Z,2026-07-03T02:00:00Z,2026-07-05T02:00:00Z,\r\n"
              "access,Cole,Cy,CCOLE,R,U3,Opportunity,Deals,team,T2,Team "
              "Two,,,,2026-06-30T02:00:00Z,2026-07-02T02:00:00Z,2026-07-03T02:00:00Z\r\n"
              "owner changed,,,,,,Opportunity,Deals,,,,T2,T1,2026-07-02T02:00:00Z,2026-07-03T02:"
              "00:00Z,,\r\n");
    const Outcome json = run({"--timeline", "--user", "BBAKER", "--group", "Contact/Team list",
                              "--format", "json", "--history", *history_});
    ASSERT_EQ(json.status, 0) << json.err;
    // The range of recordings is part of the JSON itself, so standard error has nothing to say,
    // while for CSV it carries that line.
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(json.out.rfind("{\"recordings\":{\"first\":\"2026-06-30T02:00:00Z\"", 0), 0u);
    EXPECT_NE(json.out.find("\"change\":\"group renamed\""), std::string::npos);
    const Outcome nobody = run({"--timeline", "--user", "Nobody", "--history", *history_});
    EXPECT_EQ(nobody.status, 1);
    EXPECT_EQ(nobody.out, "");
}

TEST_F(HistoryCommand, DiffBetweenTwoMoments) {
    // Without --until the comparison runs to the last recording, here 2026-07-05 02:00.
    const Outcome changed =
        run({"--diff", "--since", "2026-06-30T02:00Z", "--history", *history_, "--format", "csv"});
    EXPECT_EQ(changed.status, kChanges) << changed.err;
    EXPECT_EQ(changed.err,
              "torvane-access: changes from the recording of 2026-06-30 02:00 to the recording "
              "of 2026-07-05 02:00\n");
    // From the first day's snapshot to the last day's database: the same.
    const std::string old = save("first.csv", liveOn(0, {"--all", "--format", "csv"}).out);
    // The same changes found by a way that does not touch the history: a CSV snapshot of day 0
    // compared with the live database of day 5.
    EXPECT_EQ(changed.out, liveOn(5, {"--diff", old, "--format", "csv"}).out);

    // Both moments are at noon and resolve to the recordings of 02:00 on the same days. Nothing
    // changed between those two, so the status is 0 and not 5.
    const Outcome same = run({"--diff", "--since", "2026-07-03T12:00Z", "--until",
                              "2026-07-04T12:00Z", "--history", *history_});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(firstLine(const_cast<std::string&>(same.out)),
              "Changes from the recording of 2026-07-03 02:00 to the recording of 2026-07-04 "
              "02:00: none");
    const Outcome before = run({"--diff", "--since", "2026-06-01", "--history", *history_});
    EXPECT_EQ(before.status, kNotRecorded);
    EXPECT_EQ(before.out, "");
}

// --record on the stored settings, with the history file stored beside them:
// a first recording finds everything new, the next one nothing changed.
TEST_F(HistoryCommand, RecordFromTheStoredSettings) {
    const std::string fresh = dir_->path() + "/nightly.sqlite";
    testing::storeSettings("sqlite:" + *live_, fresh);
    const Outcome first = run({"--record"});
    // A first recording has nothing to be compared with, so it ends with 0. Status 7 can only come
    // from a later one.
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "");
    EXPECT_NE(first.err.find("torvane-access: recorded "), std::string::npos) << first.err;
    EXPECT_NE(first.err.find(fresh), std::string::npos) << first.err;
    struct stat st {};
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    // The mask leaves the permission bits: the owner may read and write the new history file, and
    // nobody else may do either.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const Outcome second = run({"--record"});
    EXPECT_EQ(second.status, kRecordedNoChange) << second.err;
    EXPECT_NE(second.err.find("nothing had changed"), std::string::npos) << second.err;
    // The recording is read back by --at with the stored history file.
    const Outcome now = run({"--user", "AADAMS", "--at", "2100-01-01"});
    EXPECT_EQ(now.status, 0) << now.err;
    EXPECT_NE(now.out.find(", the last recording\n"), std::string::npos) << now.out;
    // Another database is refused, naming both.
    const std::string other = dir_->path() + "/other.sqlite";
    // A copy of day 0 is a database the program can read, so the refusal comes from its being
    // another one than the history belongs to, not from a failure to open it.
    copyDay(0, other);
    const Outcome refused = run({"--record", "--server", "sqlite:" + other});
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.err.find(other), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(*live_), std::string::npos) << refused.err;
}

// A history made at random, day by day, from a seed (tests/access/random_crm.h).
// Every question --at random moments answers what it answers live on the
// database as it stood; and the periods of --timeline hold at exactly the
// recordings whose --at answers have them.
using testing::RandomCrm;

// Inherits the directory and the helpers, and adds a second history of 20 days made from a fixed
// seed. Its static set-up and tear-down hide the inherited ones, and GoogleTest calls only these,
// so each has to call its base version itself.
class GeneratedHistory : public HistoryCommand {
  protected:
    static void SetUpTestSuite() {
        // Must come first, because it makes dir_ and sets the zone and the settings home that
        // everything below uses.
        HistoryCommand::SetUpTestSuite();
        generated_ = new Days;
        std::mt19937 rng(20260630);
        RandomCrm crm(rng);
        users_ = new std::vector<std::string>;
        const std::string live = dir_->path() + "/generated-live.sqlite";
        generatedHistory_ = new std::string(dir_->path() + "/generated-history.sqlite");
        auto recorder = history::HistoryFile::openForRecording(*generatedHistory_);
        for (int day = 0; day < kGeneratedDays; ++day) {
            // Some nights nothing changes.
            const int changes = std::uniform_int_distribution<int>(0, 4)(rng);
            // Day 0 is recorded as generated, and changes begin with day 1. A draw of 0 leaves the
            // data as it was, so the history also has recordings in which nothing changed.
            for (int i = 0; i < changes && day > 0; ++i) crm.change();
            // The day has to be added before fileOf(day) is asked for on the next line. The
            // recorder is always given the same path, so that all days belong to one server.
            generated_->record(kFirst + day * kDay, crm.rows());
            std::ifstream in(generated_->fileOf(day), std::ios::binary);
            std::ofstream(live, std::ios::binary | std::ios::trunc) << in.rdbuf();
            auto conn = open(live);
            recorder->record(*conn, {"sqlite:" + live, ""}, kFirst + day * kDay);
        }
        *users_ = crm.userIds();
    }
    static void TearDownTestSuite() {
        delete generated_;
        delete generatedHistory_;
        delete users_;
        HistoryCommand::TearDownTestSuite();
    }
    static Outcome generatedLiveOn(std::size_t day, std::vector<std::string> args) {
        const std::string then = dir_->path() + "/generated-day.sqlite";
        {
            // The inner block closes both streams before the program opens the file. One file is
            // reused for all days, so only the day asked for last is in it.
            std::ifstream in(generated_->fileOf(day), std::ios::binary);
            std::ofstream(then, std::ios::binary | std::ios::trunc) << in.rdbuf();
        }
        args.insert(args.end(), {"--server", "sqlite:" + then});
        return run(args);
    }
    static Outcome generatedAt(int64_t moment, std::vector<std::string> args) {
        args.insert(args.end(),
                    {"--at", history::isoMoment(moment), "--history", *generatedHistory_});
        return run(args);
    }

    static constexpr int kGeneratedDays = 20;
    static Days* generated_;
    static std::string* generatedHistory_;
    static std::vector<std::string>* users_;
};

Days* GeneratedHistory::generated_ = nullptr;
std::string* GeneratedHistory::generatedHistory_ = nullptr;
std::vector<std::string>* GeneratedHistory::users_ = nullptr;

TEST_F(GeneratedHistory, EveryQuestionAtRandomMomentsIsTheLiveAnswer) {
    std::mt19937 rng(7);
    std::set<std::string> everyonesAccess;  // the answers of --all seen, to tell they differ
    for (int round = 0; round < 8; ++round) {
        // Any second from the first recording up to the last one before a twenty-first would be
        // due. The division below rounds down to the recording in force: an offset of one and a
        // half days gives day 1, and the highest offset gives day 19.
        const int64_t moment =
            kFirst + std::uniform_int_distribution<int64_t>(0, kGeneratedDays * kDay - 1)(rng);
        const std::size_t day = static_cast<std::size_t>((moment - kFirst) / kDay);
        // In the generated data a usercode is the letter C followed by the user's id, so the user
        // can be asked for by code.
        const std::string user =
            "C" + (*users_)[std::uniform_int_distribution<std::size_t>(0, users_->size() - 1)(rng)];
        // Some group names are written in a letter case of their own, such as key and KEY, so the
        // history has to compare names as the live database does.
        const std::vector<std::vector<std::string>> questions = {
            {"--all", "--format", "csv"},
            {"--all", "--expand", "--format", "json"},
            {"--user", user, "--format", "csv"},
            {"--group", "Account/key", "--format", "csv"},
            {"--group", "Contact/Deals", "--expand", "--format", "json"},
            {"--user", user, "--group", "Opportunity/KEY", "--format", "json"},
            {"--review", "--format", "csv"},
        };
        for (const auto& q : questions) {
            const Outcome live = generatedLiveOn(day, q);
            const Outcome past = generatedAt(moment, q);
            EXPECT_EQ(past.status, live.status) << q[0] << " " << q[1] << " day " << day;
            EXPECT_EQ(past.out, live.out) << q[0] << " " << q[1] << " day " << day;
            // The third word picks out the plain CSV question and skips the expanded JSON one.
            // Otherwise two forms of one state would count as two different answers.
            if (q[0] == "--all" && q[2] == "--format") everyonesAccess.insert(live.out);
        }
    }
    // If all the days looked alike, the comparisons above would pass even when the wrong recording
    // answered. At least four different answers in eight rounds rule that out.
    EXPECT_GE(everyonesAccess.size(), 4u) << "the history hardly changes";
}

// A period's key in the CSV forms: userid, family, name, route, via, folded
// as the server compares them.
std::string accessKey(const std::vector<std::string>& fields, std::size_t userid) {
    std::string key;
    // The five fields stand side by side in both CSV forms, but a timeline row begins with its
    // entry column. The user's id is therefore field 5 there and field 4 in an ordinary answer.
    for (std::size_t i : {userid, userid + 1, userid + 2, userid + 3, userid + 4}) {
        std::string f(trimTrailingBlanks(fields[i]));
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes above 127 have where char is signed.
        for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The bar after each field keeps neighbouring fields from running together: "ab" and "c"
        // must not give the same key as "a" and "bc".
        key += f + "|";
    }
    return key;
}

std::vector<std::vector<std::string>> csvRows(const std::string& csv) {
    // Splits CSV into records and fields, since quoted fields may hold commas, quotes and line
    // breaks that a split by line would trip over. A record is kept only when its CR LF has been
    // read outside quotes; text after the last one is dropped.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row(1);
    bool quoted = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted) {
            // The doubled quote has to be tested before the single one, or the first of the pair
            // would end the field. For example, "a ""b""" is read as a "b".
            if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"')
                row.back() += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                row.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.emplace_back();
        } else if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
            rows.push_back(std::move(row));
            // A vector that has been moved from has no guaranteed content, so the row is set anew
            // to the one empty field that each record starts with.
            row.assign(1, "");
            ++i;
        } else {
            row.back() += c;
        }
    }
    return rows;
}

TEST_F(GeneratedHistory, TimelinePeriodsAreWhatAtSaysAtEveryRecording) {
    long periodsBegunLater = 0, periodsEnded = 0;
    for (const std::string& id : *users_) {
        const std::string user = "C" + id;
        const Outcome t =
            run({"--timeline", "--user", user, "--format", "csv", "--history", *generatedHistory_});
        if (t.status == 1) continue;  // no security row, so no usercode, at any recording
        ASSERT_EQ(t.status, 0) << t.err;
        const auto periods = csvRows(t.out);
        for (int day = 0; day < kGeneratedDays; ++day) {
            const int64_t moment = kFirst + day * kDay;
            const std::string when = history::isoMoment(moment);
            // Multisets keep duplicates, so a route listed twice on one side only is noticed. A
            // period counts from began_by up to but not including ended_by: begun by day 3 and
            // ended by day 5, it has to appear in the answers of days 3 and 4.
            std::multiset<std::string> fromTimeline, fromAt;
            for (std::size_t i = 1; i < periods.size(); ++i) {
                const auto& p = periods[i];
                // Other entries, such as a changed owner, are events and not periods of access.
                if (p[0] != "access") continue;
                // The counting is done on the first day only, so that each period is counted once
                // and not again for each of the 20 days.
                if (day == 0) {
                    periodsBegunLater += !p[13].empty();
                    periodsEnded += !p[16].empty();
                }
                // began_by <= moment < ended_by (ISO texts of one form sort as moments)
                if (p[14] <= when && (p[16].empty() || when < p[16]))
                    fromTimeline.insert(accessKey(p, 5));
            }
            const Outcome at = generatedAt(moment, {"--user", user, "--format", "csv"});
            // On a day when the user is not found, fromAt stays empty, and the timeline must then
            // have no period covering that day either.
            if (at.status == 0) {
                const auto rows = csvRows(at.out);
                for (std::size_t i = 1; i < rows.size(); ++i) fromAt.insert(accessKey(rows[i], 4));
            }
            EXPECT_EQ(fromTimeline, fromAt) << user << " on day " << day;
        }
    }
    // Periods that all ran from the first recording to the last would agree without testing any
    // boundary, so at least five beginnings and five ends are required.
    EXPECT_GE(periodsBegunLater, 5);
    EXPECT_GE(periodsEnded, 5);
}

TEST_F(HistoryCommand, WhatIsRefused) {
    // No history set anywhere.
    const Outcome none = run({"--user", "AADAMS", "--at", "2026-07-01"});
    // SetUp has deleted the stored settings and the command names no history, so there is no place
    // to take one from.
    EXPECT_EQ(none.status, 3);
    EXPECT_NE(none.err.find("No history file is set"), std::string::npos) << none.err;
    // A CRM database is no history, and is named.
    const Outcome crm = run({"--all", "--at", "2026-07-01", "--history", *live_});
    // The file exists and is a readable database, but holds no history. That is a failure with
    // status 3, not a wrong command line.
    EXPECT_EQ(crm.status, 3);
    EXPECT_EQ(crm.out, "");
    EXPECT_NE(crm.err.find(*live_), std::string::npos) << crm.err;
    const std::vector<std::vector<std::string>> usage = {
        {"--all", "--at", "30/06/2026"},
        {"--all", "--at", "2026-07-01", "--server", "sqlite:" + *live_},
        {"--timeline", "--all"},
        {"--timeline", "--user", "X", "--at", "2026-07-01"},
        {"--timeline"},
        {"--diff"},
        {"--diff", "--until", "2026-07-01"},
        {"--since", "2026-07-01", "--all"},
        {"--diff", "--since", "2026-07-02", "--until", "2026-07-01"},
        {"--record", "--at", "2026-07-01"},
        {"--record", "--all"},
        {"--all", "--history", "h.sqlite"},
        {"--diff", "a.csv", "b.csv", "--at", "2026-07-01"},
    };
    for (const auto& args : usage) {
        // Some of these lines name files that do not exist, such as h.sqlite and a.csv. Status 2
        // shows that the combination of arguments is refused before a file is looked for.
        const Outcome r = run(args);
        // Two of the lines consist of a single argument, so the message must check the size before
        // it takes the second.
        EXPECT_EQ(r.status, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace torvane
