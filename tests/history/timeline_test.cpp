// The history of an access, worked out by hand on the six recordings of
// tests/history/hand_worked_history.h, each a real database of the embedded
// engine, in every form; and its periods against the routes of each
// recording.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <cctype>
#include <set>
#include <sstream>

#include "history/moment.h"
#include "visibility/user_list.h"
#include "history/timeline.h"
#include "history/timeline_report.h"
#include "tests/history/fake_history.h"
#include "tests/history/hand_worked_history.h"

namespace torvane::history {
namespace {

using testing::FakeHistory;
using testing::recordHandWorkedHistory;

// The fixture records the six recordings once and shares them with each TimelineTest below. A test
// asks its question through answer() or text(), which run timeline() and then write the result in
// one form, or calls timeline() itself to look at the periods. The tests only read history_: one
// that recorded a further night into it would move "the last recording" in the texts the others
// expect.
class TimelineTest : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite, not before each test, so the six databases are
    // built a single time.
    static void SetUpTestSuite() {
        // The expected texts give 02:00 without a zone where the CSV and JSON forms give
        // 02:00:00Z; the two agree only in UTC. The 1 overwrites a TZ already set, and tzset()
        // makes the C library take the new value up, before any time is written.
        setenv("TZ", "UTC0", 1);
        tzset();
        history_ = new FakeHistory;
        recordHandWorkedHistory(*history_);
    }
    static void TearDownTestSuite() {
        delete history_;
        history_ = nullptr;
    }

    // Returns both outcomes as one string, so that a test compares a found and a missing user or
    // group in the same way. A value returned by timeline() means nothing was found; t is written
    // only when there is none.
    static std::string answer(const TimelineQuestion& q, review::AnswerFormat format) {
        Timeline t;
        const auto notFound = timeline(*history_, q, t);
        if (notFound) return "not found: " + notFound->what;
        std::ostringstream out;
        writeTimeline(out, t, format);
        return out.str();
    }
    static std::string text(const TimelineQuestion& q) {
        return answer(q, review::AnswerFormat::Text);
    }

    // Static because SetUpTestSuite() is. The fixture owns it: valid from the end of
    // SetUpTestSuite() to TearDownTestSuite().
    static FakeHistory* history_;
};

FakeHistory* TimelineTest::history_ = nullptr;

// One constant for two questions, since the usercode and the full name must lead to the same
// answer. Accesses come first, by family and name, then the changes. "Began between A and B" means
// that A is the last recording without the access and B the first with it; for "ended", A is the
// last with it and B the first without.
constexpr const char* kBaker =
    "Baker Bob sees Account/Later through own: began between 2026-07-01 02:00 and 2026-07-02 "
    "02:00; ended between 2026-07-04 02:00 and 2026-07-05 02:00\n"
    "Baker Bob sees Account/Shared through everyone: held at the first recording, 2026-06-30 "
    "02:00; still held at the last recording, 2026-07-05 02:00\n"
    "Baker Bob (BBAKER) sees Contact/Team list through team Team One (T1): began between "
    "2026-06-30 02:00 and 2026-07-01 02:00; ended between 2026-07-01 02:00 and 2026-07-02 02:00\n"
    "Between 2026-07-02 02:00 and 2026-07-03 02:00: the security row of Baker Bob (BBAKER) (type "
    "N) was removed\n";

// Each period as the last recording that had it spells it: Baker has no
// usercode once the security row is gone, Team list is TEAM LIST at the end.
TEST_F(TimelineTest, AUsersAccessesAndOwnChanges) {
    // Cole's case shows that a change of type cuts no period: type R at the recordings of 07-01
    // and 07-02 leaves the own and everyone accesses running from first to last. Only the access
    // to Deals ends, when the group passes to another team.
    const struct {
        const char* user;
        const char* expected;
    } cases[] = {
        {"BBAKER", kBaker},
        {"Baker Bob", kBaker},
        {"Cole Cy",
         "Cole Cy (CCOLE) sees Account/ through own: held at the first recording, 2026-06-30 "
         "02:00; still held at the last recording, 2026-07-05 02:00\n"
         "Cole Cy (CCOLE) sees Account/Shared through everyone: held at the first recording, "
         "2026-06-30 02:00; still held at the last recording, 2026-07-05 02:00\n"
         "Cole Cy (CCOLE) sees Opportunity/Deals through team Team Two (T2): held at the first "
         "recording, 2026-06-30 02:00; ended between 2026-07-02 02:00 and 2026-07-03 02:00\n"
         "Between 2026-06-30 02:00 and 2026-07-01 02:00: the type of Cole Cy (CCOLE) changed from "
         "N to R (retired)\n"
         "Between 2026-07-02 02:00 and 2026-07-03 02:00: the type of Cole Cy (CCOLE) changed from "
         "R (retired) to N\n"},
        // Mine's owner gained a trailing blank: the same owner, one period.
        {"AADAMS",
         "Adams Amy (AADAMS) sees Account/Mine through own: held at the first recording, "
         "2026-06-30 02:00; still held at the last recording, 2026-07-05 02:00\n"
         "Adams Amy (AADAMS) sees Account/Shared through everyone: held at the first recording, "
         "2026-06-30 02:00; still held at the last recording, 2026-07-05 02:00\n"
         "Adams Amy (AADAMS) sees Contact/TEAM LIST through team Team One (T1): held at the first "
         "recording, 2026-06-30 02:00; still held at the last recording, 2026-07-05 02:00\n"
         "Adams Amy (AADAMS) sees Opportunity/Deals through team Team One (T1): began between "
         "2026-07-02 02:00 and 2026-07-03 02:00; still held at the last recording, 2026-07-05 "
         "02:00\n"},
    };
    // With no group in the question, every group the user saw is answered for.
    for (const auto& c : cases) EXPECT_EQ(text({c.user, std::nullopt}), c.expected) << c.user;
}

// The changes listed here are the group's alone. Baker's security row goes while the access to
// Later is running, yet the answer for Later doesn't mention it; the same question by user does.
TEST_F(TimelineTest, WhoSawAGroupAndTheGroupsOwnChanges) {
    // For Deals the owner changes between 07-02 and 07-03, so Cole's period ends and Adams's
    // begins in that same gap: two periods through two teams, never one carried over.
    const struct {
        GroupKey group;
        const char* expected;
    } cases[] = {
        // Typed in another letter case; renamed in letter case only.
        {{"Contact", "team list"},
         "Adams Amy (AADAMS) sees Contact/TEAM LIST through team Team One (T1): held at the first "
         "recording, 2026-06-30 02:00; still held at the last recording, 2026-07-05 02:00\n"
         "Baker Bob (BBAKER) sees Contact/Team list through team Team One (T1): began between "
         "2026-06-30 02:00 and 2026-07-01 02:00; ended between 2026-07-01 02:00 and 2026-07-02 "
         "02:00\n"
         "Between 2026-07-01 02:00 and 2026-07-02 02:00: Contact/TEAM LIST was renamed from "
         "Contact/Team list to Contact/TEAM LIST\n"},
        {{"Opportunity", "Deals"},
         "Adams Amy (AADAMS) sees Opportunity/Deals through team Team One (T1): began between "
         "2026-07-02 02:00 and 2026-07-03 02:00; still held at the last recording, 2026-07-05 "
         "02:00\n"
         "Cole Cy (CCOLE) sees Opportunity/Deals through team Team Two (T2): held at the first "
         "recording, 2026-06-30 02:00; ended between 2026-07-02 02:00 and 2026-07-03 02:00\n"
         "Between 2026-07-02 02:00 and 2026-07-03 02:00: the owner of Opportunity/Deals changed "
         "from T2 to T1\n"},
        {{"Account", "Later"},
         "Baker Bob sees Account/Later through own: began between 2026-07-01 02:00 and 2026-07-02 "
         "02:00; ended between 2026-07-04 02:00 and 2026-07-05 02:00\n"
         "Between 2026-07-01 02:00 and 2026-07-02 02:00: Account/Later was created, owned by U2\n"
         "Between 2026-07-04 02:00 and 2026-07-05 02:00: Account/Later was removed (owned by "
         "U2)\n"},
        // A NULL name become an empty one: the same group, no change.
        {{"Account", ""},
         "Cole Cy (CCOLE) sees Account/ through own: held at the first recording, 2026-06-30 "
         "02:00; still held at the last recording, 2026-07-05 02:00\n"},
        // Its owner's id gained a trailing blank: the same owner.
        {{"Account", "Mine"},
         "Adams Amy (AADAMS) sees Account/Mine through own: held at the first recording, "
         "2026-06-30 02:00; still held at the last recording, 2026-07-05 02:00\n"},
        // Every user's route through everyone, said once.
        {{"Account", "Shared"},
         "Every user sees Account/Shared through everyone (SYST00000001): held at the first "
         "recording, 2026-06-30 02:00; still held at the last recording, 2026-07-05 02:00\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text({std::nullopt, c.group}), c.expected)
            << c.group.family << "/" << c.group.name;
}

// Naming both narrows the accesses to that pair, but keeps the changes of each: the group's rename
// and the removal of the user's security row both appear.
TEST_F(TimelineTest, AUserAndAGroupInEveryForm) {
    const TimelineQuestion q{"BBAKER", GroupKey{"Contact", "Team list"}};
    EXPECT_EQ(text(q),
              "Baker Bob (BBAKER) sees Contact/Team list through team Team One (T1): began "
              "between 2026-06-30 02:00 and 2026-07-01 02:00; ended between 2026-07-01 02:00 and "
              "2026-07-02 02:00\n"
              "Between 2026-07-01 02:00 and 2026-07-02 02:00: Contact/TEAM LIST was renamed from "
              "Contact/Team list to Contact/TEAM LIST\n"
              "Between 2026-07-02 02:00 and 2026-07-03 02:00: the security row of Baker Bob "
              "(BBAKER) (type N) was removed\n");
    // Accesses and changes share one header of 17 columns, and each kind leaves blank what it
    // lacks: an access has no old and new value, a change no second pair of times. A change puts
    // its after and by in the columns where an access has its beginning. Every record, the last
    // too, ends in CRLF.
    EXPECT_EQ(answer(q, review::AnswerFormat::Csv),
              std::string(kTimelineCsvHeader) +
                  "\r\n"
                  "access,Baker,Bob,BBAKER,N,U2,Contact,Team list,team,T1,Team "
                  "One,,,2026-06-30T02:00:00Z,2026-07-01T02:00:00Z,2026-07-01T02:00:00Z,2026-07-"
                  "02T02:00:00Z\r\n"
                  "group renamed,,,,,,Contact,TEAM LIST,,,,Contact/Team list,Contact/TEAM "
                  "LIST,2026-07-01T02:00:00Z,2026-07-02T02:00:00Z,,\r\n"
                  "security row removed,Baker,Bob,BBAKER,N,U2,,,,,,N,,2026-07-02T02:00:00Z,2026-"
                  "07-03T02:00:00Z,,\r\n");
    // Unlike the CSV, this form tells the span and count of the recordings, and a change carries
    // only the fields of its own subject: the rename has no user fields at all. A removed value is
    // an empty string in "new", not a missing key.
    EXPECT_EQ(
        answer(q, review::AnswerFormat::Json),
        "{\"recordings\":{\"first\":\"2026-06-30T02:00:00Z\",\"last\":\"2026-07-05T02:00:00Z\","
        "\"count\":6},\n"
        "\"access\":[\n"
        "{\"every_user\":false,\"lastname\":\"Baker\",\"firstname\":\"Bob\",\"usercode\":"
        "\"BBAKER\",\"type\":\"N\",\"userid\":\"U2\",\"family\":\"Contact\",\"name\":\"Team "
        "list\",\"route\":\"team\",\"via_id\":\"T1\",\"via_name\":\"Team "
        "One\",\"began\":{\"after\":\"2026-06-30T02:00:00Z\",\"by\":\"2026-07-01T02:00:00Z\"},"
        "\"ended\":{\"after\":\"2026-07-01T02:00:00Z\",\"by\":\"2026-07-02T02:00:00Z\"}}\n"
        "],\n"
        "\"changes\":[\n"
        "{\"change\":\"group renamed\",\"family\":\"Contact\",\"name\":\"TEAM "
        "LIST\",\"old\":\"Contact/Team list\",\"new\":\"Contact/TEAM "
        "LIST\",\"after\":\"2026-07-01T02:00:00Z\",\"by\":\"2026-07-02T02:00:00Z\"},\n"
        "{\"change\":\"security row "
        "removed\",\"lastname\":\"Baker\",\"firstname\":\"Bob\",\"usercode\":\"BBAKER\","
        "\"type\":\"N\",\"userid\":\"U2\",\"old\":\"N\",\"new\":\"\",\"after\":\"2026-07-02T02:"
        "00:00Z\",\"by\":\"2026-07-03T02:00:00Z\"}\n"
        "]}\n");
}

// The typed name finds a user only after a rename, and another user of that
// name added later: both are followed by id from the first recording; a user
// who was there from the start costs one walk over the recordings.
TEST(TimelineOfARenamedUser, IsFollowedByIdBeforeTheRename) {
    // Set here again because this test is outside the fixture: run alone by a filter, it would not
    // have SetUpTestSuite() called.
    setenv("TZ", "UTC0", 1);
    tzset();
    testing::CrmRows r;
    r.userinfo = {"('U1', 'u1', 'Old', 'Name')"};
    r.usersecurity = {"('U1', 'UONE', 'N')"};
    // P2 belongs to U2 from the start, but U2 has no user row until the third recording, so the
    // access to Theirs can begin only there.
    r.plugin = {"('P1', 8, 'Account', 'Mine', 'U1')", "('P2', 8, 'Account', 'Theirs', 'U2')"};
    FakeHistory h;
    h.record(testing::kFirst, r);
    // r carries on from one recording to the next: each holds the rows of the one before plus the
    // edits made since.
    testing::replace(r.userinfo, "('U1', 'u1', 'Old', 'Name')", "('U1', 'u1', 'New', 'Name')");
    h.record(testing::kFirst + testing::kDay, r);
    r.userinfo.push_back("('U2', 'u2', 'New', 'Name')");
    r.usersecurity.push_back("('U2', 'UTWO', 'N')");
    h.record(testing::kFirst + 2 * testing::kDay, r);

    Timeline t;
    // A false result means found. The name matches U1 from the second recording and U2 at the
    // third, so both users belong in one answer.
    ASSERT_FALSE(timeline(h, {"New Name", std::nullopt}, t));
    std::ostringstream out;
    writeTimeline(out, t, review::AnswerFormat::Text);
    // U1's access is held since the first recording, although the user had another name then; a
    // search by name at each recording would have begun it a day late. U1's rename adds no line of
    // its own, and U2's user and security rows, added together, give a single one.
    EXPECT_EQ(out.str(),
              "New Name (UONE) sees Account/Mine through own: held at the first recording, "
              "2026-06-30 02:00; still held at the last recording, 2026-07-02 02:00\n"
              "New Name (UTWO) sees Account/Theirs through own: began between 2026-07-01 02:00 "
              "and 2026-07-02 02:00; still held at the last recording, 2026-07-02 02:00\n"
              "Between 2026-07-01 02:00 and 2026-07-02 02:00: the user New Name (UTWO), id U2, was "
              "added\n");

    FakeHistory again;
    again.record(testing::kFirst, r);
    again.record(testing::kFirst + testing::kDay, r);
    again.record(testing::kFirst + 2 * testing::kDay, r);
    ASSERT_FALSE(timeline(again, {"UONE", std::nullopt}, t));
    // Three recordings, three openings. A first pass to find the user followed by a second to
    // follow the id would open more.
    EXPECT_EQ(again.opened(), 3);
}

TEST_F(TimelineTest, WhatNoRecordingHolds) {
    EXPECT_EQ(text({"Nobody Here", std::nullopt}),
              "not found: No user \"Nobody Here\" in the recordings from 2026-06-30 02:00 to "
              "2026-07-05 02:00.");
    EXPECT_EQ(text({std::nullopt, GroupKey{"Account", "None"}}),
              "not found: No group \"Account/None\" of type 8 in the families Account, Contact and "
              "Opportunity in the recordings from 2026-06-30 02:00 to 2026-07-05 02:00.");
    // With no recording there is no first and last to name, so the message differs from that for
    // an unknown user.
    FakeHistory empty;
    Timeline t;
    const auto notFound = timeline(empty, {"BBAKER", std::nullopt}, t);
    // ASSERT rather than EXPECT, as the next line reads through the result.
    ASSERT_TRUE(notFound);
    EXPECT_EQ(notFound->what, "The history holds no recording yet.");
}

// The periods are what the live question answers at each recording: at
// every recording, the accesses whose period covers it are exactly the
// routes the routes statement returns on that recording's database, for
// every user and every group of the history.
TEST_F(TimelineTest, PeriodsCoverExactlyTheRoutesOfEachRecording) {
    const auto recordings = history_->recordings();
    // A period covers from began.by, included, to ended.by, excluded. Baker's access to Team list
    // has began.by 07-01 and ended.by 07-02, so it covers the recording of 07-01 alone. An empty
    // ended.by means still held. began.by is read unchecked, so it must be set even for an access
    // held since the first recording.
    const auto covers = [](const AccessPeriod& p, const RecordingInfo& r) {
        return p.began.by->takenAt <= r.takenAt && (!p.ended.by || p.ended.by->takenAt > r.takenAt);
    };
    // Names of users and teams and the usercode are left out of the key, because a period spells
    // them as its last recording does, which may differ from the recording compared.
    const auto keyOf = [](const RouteRow& r) {
        return r.userid + "|" + r.family + "|" + r.name + "|" + routeName(r.route) + "|" + r.viaId;
    };
    // Spellings may differ from one recording to another; ids here do
    // only by a trailing blank, names by letter case.
    const auto fold = [](std::multiset<std::string> keys) {
        // A multiset, so that a route covered by two overlapping periods shows as a difference
        // instead of collapsing into one.
        std::multiset<std::string> folded;
        for (auto k : keys) {
            std::string f;
            // Drops every blank, not just trailing ones: "Team list" and "TEAM LIST" both become
            // "teamlist". Two groups differing only in blanks or case would be taken for one here.
            // The cast is needed because tolower() is undefined for a negative char.
            for (char c : k)
                if (c != ' ') f += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            folded.insert(f);
        }
        return folded;
    };
    // Followed by id: Baker's usercode goes with the security row.
    for (const auto& [user, id] : {std::pair{"AADAMS", "U1"}, {"BBAKER", "U2"}, {"CCOLE", "U3"}}) {
        Timeline t;
        ASSERT_FALSE(timeline(*history_, {user, std::nullopt}, t));
        for (const auto& r : recordings) {
            std::multiset<std::string> fromPeriods, live;
            for (const auto& p : t.periods)
                if (covers(p, r)) fromPeriods.insert(keyOf(p.route));
            auto conn = history_->openAsOf(r);
            RouteSelection s;
            // The id is matched on the user row, which remains after the security row has gone, so
            // Baker's routes are still found in the later recordings.
            s.users = std::string("ui.userid = ") + tsqlLiteral(id);
            forEachRoute(*conn, routesQuery(s),
                         [&](const RouteRow& row) { live.insert(keyOf(row)); });
            // For Baker this means Shared and Team list on 07-01, Later and Shared on 07-02, and
            // Shared alone on 07-05.
            EXPECT_EQ(fold(fromPeriods), fold(live)) << user << " at recording " << r.id;
        }
    }
    for (const GroupKey& group : {GroupKey{"Account", "Shared"}, GroupKey{"Contact", "Team list"},
                                  GroupKey{"Opportunity", "Deals"}, GroupKey{"Account", "Later"}}) {
        Timeline t;
        ASSERT_FALSE(timeline(*history_, {std::nullopt, group}, t));
        for (const auto& r : recordings) {
            std::multiset<std::string> fromPeriods, live;
            // A period of every user is marked, so that it can't match a route of a single user.
            // Its userid has to be empty to give the "every||" built from the live rows below.
            for (const auto& p : t.periods)
                if (covers(p, r))
                    fromPeriods.insert((p.everyUser ? "every|" : "") + keyOf(p.route));
            auto conn = history_->openAsOf(r);
            // Groups open to everyone come from a query of their own, one row for the group and
            // not one for each user, as the timeline says them.
            for (auto rs = conn->Execute(everyoneGroupsQuery(group)); !rs->atEOF(); rs->MoveNext())
                live.insert("every||" + fieldText(rs->Fields("family")) + "|" +
                            fieldText(rs->Fields("name")) + "|everyone|" + kEveryoneOwner);
            RouteSelection s;
            s.group = group;
            // Leaves the everyone route out of this query; otherwise Shared would come back once
            // more for each user and the sets could not be equal.
            s.everyone = false;
            forEachRoute(*conn, routesQuery(s),
                         [&](const RouteRow& row) { live.insert(keyOf(row)); });
            // Recordings without the group count too: Later is absent on 06-30, and both sets must
            // then be empty.
            EXPECT_EQ(fold(fromPeriods), fold(live)) << group.name << " at recording " << r.id;
        }
    }
}

}  // namespace
}  // namespace torvane::history
