// The history of an access over a history file, which asks only the
// recordings at which something the question reads changed, against the
// same question asked of every recording on a connection of its own: over
// the hand-worked history and over histories made at random from awkward
// rows (NULL and empty names, ids differing by trailing blanks or letter
// case, a name and a usercode moving between users, grants of everyone's
// code and of a user's own id, groups of other types and families), every
// question answers the same in every form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "history/history_file.h"
#include "history/timeline.h"
#include "history/timeline_report.h"
#include "tests/history/every_recording.h"
#include "tests/history/fake_history.h"
#include "tests/history/hand_worked_history.h"

namespace torvane::history {
namespace {

using testing::CrmRows;
using testing::EveryRecording;
using testing::FakeHistory;
using testing::questionText;

std::string answered(HistorySource& history, const TimelineQuestion& q, Timeline* kept = nullptr) {
    return testing::timelineAnswer(history, q, kept);
}

// The history file's own cursor, counting the recordings it is moved to.
class CountingCursor : public AsOfCursor {
  public:
    CountingCursor(std::unique_ptr<AsOfCursor> inner, std::set<int64_t>& asked)
        : inner_(std::move(inner)), asked_(asked) {}
    Connection& at(const RecordingInfo& r) override {
        asked_.insert(r.id);
        return inner_->at(r);
    }
    bool readsVersions() const override { return inner_->readsVersions(); }

  private:
    std::unique_ptr<AsOfCursor> inner_;
    std::set<int64_t>& asked_;
};

class Counting : public HistorySource {
  public:
    explicit Counting(HistorySource& inner) : inner_(inner) {}
    std::vector<RecordingInfo> recordings() override { return inner_.recordings(); }
    std::unique_ptr<Connection> openAsOf(const RecordingInfo& r) override {
        return inner_.openAsOf(r);
    }
    std::unique_ptr<AsOfCursor> openCursor() override {
        return std::make_unique<CountingCursor>(inner_.openCursor(), asked);
    }
    std::set<int64_t> asked;

  private:
    HistorySource& inner_;
};

// Each recording of `fake` recorded, in turn, into a history file at `path`.
std::unique_ptr<HistoryFile> recordedFile(FakeHistory& fake, const std::string& path) {
    {
        auto file = HistoryFile::openForRecording(path);
        for (const auto& r : fake.recordings()) {
            auto live = fake.openAsOf(r);
            file->record(*live, HistoryOrigin{"crm-server", "crm"}, r.takenAt);
        }
    }
    return HistoryFile::openForReading(path);
}

// Over a history file of `fake`'s recordings, every question answers as
// when asked of every recording; returns how many recordings the file's
// walks asked in all, and how many they would have asked one by one.
struct Asked {
    std::size_t asked = 0, all = 0;
    long periodsChanged = 0, changes = 0;
};
Asked expectSameAnswers(FakeHistory& fake, const std::vector<TimelineQuestion>& questions) {
    testing::TempDir dir;
    auto file = recordedFile(fake, dir.path() + "/access.history");
    EveryRecording reference(*file);
    Asked asked;
    for (const auto& q : questions) {
        Counting fast(*file);
        Timeline t;
        const std::string expected = answered(reference, q);
        EXPECT_EQ(answered(fast, q, &t), expected) << questionText(q);
        asked.asked += fast.asked.size();
        asked.all += file->recordings().size();
        for (const auto& p : t.periods) asked.periodsChanged += p.began.after || p.ended.by;
        asked.changes += static_cast<long>(t.changes.size());
    }
    return asked;
}

TEST(TimelineOverVersions, TheHandWorkedHistoryAnswersAsEveryRecordingDoes) {
    setenv("TZ", "UTC0", 1);
    tzset();
    FakeHistory fake;
    testing::recordHandWorkedHistory(fake);
    std::vector<TimelineQuestion> questions;
    for (const char* user : {"AADAMS", "BBAKER", "CCOLE", "Baker Bob", "cole cy", "Nobody Here"})
        questions.push_back({user, std::nullopt});
    for (const GroupKey& g :
         {GroupKey{"Account", "Shared"}, GroupKey{"Contact", "team list"},
          GroupKey{"Opportunity", "Deals"}, GroupKey{"Account", "Later"}, GroupKey{"Account", ""},
          GroupKey{"Account", "Mine"}, GroupKey{"Account", "None"}}) {
        questions.push_back({std::nullopt, g});
        questions.push_back({"BBAKER", g});
        questions.push_back({"AADAMS", g});
    }
    const Asked asked = expectSameAnswers(fake, questions);
    EXPECT_GT(asked.periodsChanged, 5);
    EXPECT_LT(asked.asked, asked.all);
}

// A usercode held only while its user had no userinfo row names nobody,
// though a version of the security row has it.
TEST(TimelineOverVersions, AUsercodeHeldWithoutItsUserNamesNobody) {
    setenv("TZ", "UTC0", 1);
    tzset();
    CrmRows r;
    r.userinfo = {"('U7', 'u7', 'Gray', 'Al')"};
    r.usersecurity = {"('U7', 'FIRST', 'N')"};
    r.plugin = {"('P1', 8, 'Account', 'Mine', 'U7')"};
    FakeHistory fake;
    fake.record(testing::kFirst, r);
    r.userinfo.clear();
    testing::replace(r.usersecurity, "('U7', 'FIRST', 'N')", "('U7', 'GONE', 'N')");
    fake.record(testing::kFirst + testing::kDay, r);
    r.userinfo = {"('U7', 'u7', 'Gray', 'Al')"};
    testing::replace(r.usersecurity, "('U7', 'GONE', 'N')", "('U7', 'BACK', 'N')");
    fake.record(testing::kFirst + 2 * testing::kDay, r);
    expectSameAnswers(fake, {{"GONE", std::nullopt},
                             {"FIRST", std::nullopt},
                             {"BACK", std::nullopt},
                             {"GONE", GroupKey{"Account", "Mine"}}});
    testing::TempDir dir;
    auto file = recordedFile(fake, dir.path() + "/access.history");
    EXPECT_EQ(answered(*file, {"GONE", std::nullopt}),
              "not found: No user \"GONE\" in the recordings from 2026-06-30 02:00 to "
              "2026-07-02 02:00.");
}

// A small CRM whose rows change at random from one day to the next, its
// values drawn from few, awkward spellings so that they meet often.
class AwkwardCrm {
  public:
    explicit AwkwardCrm(unsigned seed) : rng_(seed) {
        for (const char* id : {"U1", "U2", "U3", "U4", "U5"}) {
            users_[id] = userRow(id);
            security_[id] = securityRow(id);
        }
        security_["U9"] = securityRow("U9");  // a security row without its user
        for (const char* code : {"T1", "T2", "T3"}) codes_[code] = codeRow(code);
        codes_["SYST00000001"] = "('SYST00000001', 'G', 'Everyone')";
        for (int i = 1; i <= 12; ++i) plugins_["P" + std::to_string(i)] = pluginRow(i);
        for (int i = 0; i < 8; ++i) grant();
    }

    void change() {
        switch (draw(8)) {
            case 0:
                grant();
                break;
            case 1:
                if (!rights_.empty())
                    rights_.erase(std::next(rights_.begin(), draw(rights_.size())));
                break;
            case 2: {  // new names, which may be another user's
                const std::string id = pickKey(users_);
                users_[id] = userRow(id);
                break;
            }
            case 3: {  // a user goes or comes back
                const std::string id = pick({"U1", "U2", "U3", "U4", "U5"});
                if (users_.count(id) && users_.size() > 2)
                    users_.erase(id);
                else
                    users_[id] = userRow(id);
                break;
            }
            case 4: {  // a usercode or type changed, or the security row gone or back
                const std::string id = pick({"U1", "U2", "U3", "U4", "U5", "U9"});
                if (security_.count(id) && draw(3) == 0)
                    security_.erase(id);
                else
                    security_[id] = securityRow(id);
                break;
            }
            case 5: {
                const int i = 1 + static_cast<int>(draw(14));
                plugins_["P" + std::to_string(i)] = pluginRow(i);
                break;
            }
            case 6:
                if (plugins_.size() > 6) plugins_.erase(pickKey(plugins_));
                break;
            case 7: {
                const std::string code = pick({"T1", "T2", "T3"});
                codes_[code] = codeRow(code);
                break;
            }
        }
    }

    CrmRows rows() const {
        CrmRows r;
        for (const auto& [k, row] : users_) r.userinfo.push_back(row);
        for (const auto& [k, row] : security_) r.usersecurity.push_back(row);
        for (const auto& [k, row] : codes_) r.seccodes.push_back(row);
        for (const auto& [k, row] : plugins_) r.plugin.push_back(row);
        for (const auto& [k, row] : rights_) r.secrights.push_back(row);
        return r;
    }

  private:
    std::size_t draw(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }
    std::string pick(std::initializer_list<const char*> values) {
        return *std::next(values.begin(), draw(values.size()));
    }
    template <class Map>
    std::string pickKey(const Map& m) {
        return std::next(m.begin(), draw(m.size()))->first;
    }
    static std::string quoted(const std::string& v) { return v == "NULL" ? v : "'" + v + "'"; }

    // The key as written: as it stands, with a trailing blank, or in small letters.
    std::string spelled(const std::string& id) {
        switch (draw(4)) {
            case 0:
                return id + " ";
            case 1: {
                std::string lower = id;
                for (char& c : lower)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                return lower;
            }
            default:
                return id;
        }
    }
    std::string userRow(const std::string& id) {
        return "(" + quoted(spelled(id)) + ", " + quoted(pick({"kay", "NULL", "ann"})) + ", " +
               quoted(pick({"Moss", "moss", "Lane", "", "NULL", "De Souza"})) + ", " +
               quoted(pick({"Kay", "KAY", "", "NULL", "Ann"})) + ")";
    }
    std::string securityRow(const std::string& id) {
        return "(" + quoted(spelled(id)) + ", " + quoted(pick({"KMOSS", "kmoss", "ALANE", "BB"})) +
               ", " + quoted(pick({"N", "N", "R"})) + ")";
    }
    std::string codeRow(const std::string& code) {
        return "(" + quoted(spelled(code)) + ", 'G', " +
               quoted(pick({"Team", "team", "", "NULL"})) + ")";
    }
    std::string pluginRow(int i) {
        return "('P" + std::to_string(i) + "', " + pick({"8", "8", "8", "3"}) + ", " +
               quoted(pick({"Account", "Contact", "contact", "Opportunity", "Other"})) + ", " +
               quoted(pick({"List", "LIST", "list ", "", "NULL", "Deals"})) + ", " +
               quoted(spelled(pick({"U1", "U2", "U3", "U9", "T1", "T2", "T3", "SYST00000001"}))) +
               ")";
    }
    // A grant of a code, of everyone's code, of another user's id or of the
    // user's own; one row per pair as the server tells them.
    void grant() {
        const std::string who = pick({"U1", "U2", "U3", "U4", "U5"});
        const std::string code =
            draw(5) == 0 ? who : pick({"T1", "T2", "T3", "SYST00000001", "U2"});
        rights_[who + "|" + code] = "(" + quoted(spelled(who)) + ", " + quoted(spelled(code)) + ")";
    }

    std::mt19937 rng_;
    std::map<std::string, std::string> users_, security_, codes_, plugins_, rights_;
};

TEST(TimelineOverVersions, RandomAwkwardHistoriesAnswerAsEveryRecordingDoes) {
    setenv("TZ", "UTC0", 1);
    tzset();
    std::vector<TimelineQuestion> questions;
    const std::vector<std::string> users = {"KMOSS",    "kmoss",        "ALANE", "BB",
                                            "Moss Kay", "moss kay",     "Moss",  " Kay",
                                            "Lane Ann", "De Souza Ann", "Nobody"};
    const std::vector<GroupKey> groups = {{"Account", "List"}, {"contact", "list"},
                                          {"Contact", ""},     {"Opportunity", "Deals"},
                                          {"Account", ""},     {"Other", "List"}};
    for (const auto& u : users) questions.push_back({u, std::nullopt});
    for (const auto& g : groups) questions.push_back({std::nullopt, g});
    for (const auto& u : {"KMOSS", "Moss Kay", "ALANE"})
        for (const auto& g : groups) questions.push_back({u, g});
    Asked all;
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        AwkwardCrm crm(seed);
        FakeHistory fake;
        std::mt19937 days(seed);
        for (int day = 0; day < 14; ++day) {
            fake.record(testing::kFirst + day * testing::kDay, crm.rows());
            // Now and then a night on which nothing changed.
            const int changes = std::uniform_int_distribution<int>(0, 3)(days);
            for (int c = 0; c < changes; ++c) crm.change();
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Asked asked = expectSameAnswers(fake, questions);
        all.asked += asked.asked;
        all.all += asked.all;
        all.periodsChanged += asked.periodsChanged;
        all.changes += asked.changes;
    }
    // The histories hold something to follow, and the walks skipped some.
    EXPECT_GT(all.periodsChanged, 50);
    EXPECT_GT(all.changes, 20);
    EXPECT_LT(all.asked, all.all);
}

}  // namespace
}  // namespace torvane::history
