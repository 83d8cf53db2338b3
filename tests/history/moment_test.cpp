// Moments as typed (ISO 8601, local time unless a zone is given) and as
// written, under zones given as POSIX TZ rules so that no zone database is
// needed; and the recording that stands at a moment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "history/history_file.h"
#include "history/moment.h"

namespace torvane::history {
namespace {

constexpr int64_t kJune30 = 1782777600;    // 2026-06-30T00:00:00Z
// One in the morning UTC, so that it reads 02:00 in a Paris winter, the same clock time that
// kJune30 has there in summer.
constexpr int64_t kJan15At1 = 1768438800;  // 2026-01-15T01:00:00Z
// POSIX writes the offset as what is added to local time to reach UTC, so CET-1 lies an hour east.
// CEST is one hour more by default, from the last Sunday of March at 02:00 to the last Sunday of
// October at 03:00.
constexpr const char* kParis = "CET-1CEST,M3.5.0,M10.5.0/3";

// TZ for the test's length, put back afterwards.
class ZoneTest : public ::testing::Test {
  protected:
    void TearDown() override {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    void zone(const char* tz) {
        if (!saved_ && std::getenv("TZ")) saved_ = std::getenv("TZ");
        // The 1 overwrites a TZ already set; without it a loop over several zones would stay in
        // the first.
        setenv("TZ", tz, 1);
        // localtime_r need not look at a changed TZ by itself, so the new rules are loaded here.
        tzset();
    }

  private:
    std::optional<std::string> saved_;
};

// The text is read with TZ set to tz, and moment is the expected result in seconds since 1970 UTC.
struct Parsed {
    const char* tz;
    const char* text;
    int64_t moment;
};

TEST_F(ZoneTest, ReadsDatesAndTimesInTheLocalZoneOrTheOneGiven) {
    // An offset in the text wins over TZ and is subtracted to reach UTC: 02:00-0530 is 07:30Z,
    // hence 7 * 3600 + 1800. A date alone means local midnight, so June 30 in Paris starts at
    // 22:00Z the day before, 7200 seconds earlier.
    const Parsed cases[] = {
        {"UTC0", "2026-06-30", kJune30},
        {"UTC0", "2026-06-30T02:00", kJune30 + 7200},
        {"UTC0", "2026-06-30 02:00:15", kJune30 + 7215},
        {"UTC0", "2026-06-30t02:00", kJune30 + 7200},
        {"UTC0", "2024-02-29", 1709164800},
        {kParis, "2026-06-30T02:00Z", kJune30 + 7200},
        {kParis, "2026-06-30T02:00z", kJune30 + 7200},
        {kParis, "2026-06-30T02:00+02:00", kJune30},
        {kParis, "2026-06-30T02:00+02", kJune30},
        {kParis, "2026-06-30T02:00-0530", kJune30 + 7 * 3600 + 1800},
        {kParis, "2026-06-30Z", kJune30},
        // Summer time in Paris is two hours ahead, winter time one.
        {kParis, "2026-06-30T02:00", kJune30},
        {kParis, "2026-06-30", kJune30 - 7200},
        {kParis, "2026-01-15T02:00", kJan15At1},
        {"EST5EDT,M3.2.0,M11.1.0", "2026-01-15T01:00", kJan15At1 + 5 * 3600},
    };
    for (const auto& c : cases) {
        zone(c.tz);
        EXPECT_EQ(parseMoment(c.text), std::optional<int64_t>(c.moment))
            << c.text << " in " << c.tz;
    }
}

TEST_F(ZoneTest, RefusesWhatIsNoMoment) {
    zone("UTC0");
    // Wrong shapes, days the calendar lacks (February 29 outside a leap year), fields out of range
    // (hour 24, second 60), and good beginnings followed by something unreadable.
    for (const char* text : {"",
                             "2026",
                             "2026-06",
                             "2026-6-30",
                             "26-06-30",
                             "30/06/2026",
                             "2026-02-29",
                             "2024-02-30",
                             "2026-13-01",
                             "2026-00-10",
                             "2026-06-00",
                             "2026-06-31",
                             "2026-06-30T",
                             "2026-06-30T02",
                             "2026-06-30T24:00",
                             "2026-06-30T02:60",
                             "2026-06-30T02:00:60",
                             "2026-06-30T02:00:00.5",
                             "2026-06-30T02:00+25:00",
                             "2026-06-30T02:00+02:75",
                             "2026-06-30T02:00+2",
                             "2026-06-30T02:00 Z",
                             "2026-06-30x",
                             "2026-06-30T02:00Zulu",
                             " 2026-06-30",
                             "yesterday"})
        EXPECT_EQ(parseMoment(text), std::nullopt) << '"' << text << '"';
}

TEST_F(ZoneTest, WritesLocalTimeWithSecondsOnlyWhenThereAreAny) {
    zone(kParis);
    EXPECT_EQ(formatMoment(kJune30), "2026-06-30 02:00");
    EXPECT_EQ(formatMoment(kJune30 + 15), "2026-06-30 02:00:15");
    EXPECT_EQ(formatMoment(kJan15At1), "2026-01-15 02:00");
    zone("UTC0");
    EXPECT_EQ(formatMoment(kJune30), "2026-06-30 00:00");
    EXPECT_EQ(isoMoment(kJune30 + 7215), "2026-06-30T02:00:15Z");
    EXPECT_EQ(isoMoment(0), "1970-01-01T00:00:00Z");
    // Before 1970 the day must round down: -1 is the last second of day -1, where division toward
    // zero would give day 0 and a negative time.
    EXPECT_EQ(isoMoment(-1), "1969-12-31T23:59:59Z");
    EXPECT_EQ(isoMoment(1709164800 + 86399), "2024-02-29T23:59:59Z");
}

// What the program writes can be typed back and names the same moment.
TEST_F(ZoneTest, WrittenMomentsReadBackToThemselves) {
    for (const char* tz : {kParis, "UTC0", "EST5EDT,M3.2.0,M11.1.0"}) {
        zone(tz);
        // The local text carries no zone, so it reads back only under the same TZ. None of these
        // moments falls in the hour that repeats when summer time ends, where one text would name
        // two moments. The last is 2000-02-29, a leap day in a century year.
        for (int64_t m : {kJune30, kJune30 + 15, kJan15At1 + 59, int64_t{951782400}}) {
            EXPECT_EQ(parseMoment(formatMoment(m)), std::optional<int64_t>(m)) << tz << " " << m;
            EXPECT_EQ(parseMoment(isoMoment(m)), std::optional<int64_t>(m)) << m;
        }
    }
}

TEST(StandingRecording, TheLastTakenAtOrBeforeTheMomentAndTheNextOne) {
    // In order of time, with ids counting from 1, so that the recording with a given id is at
    // index id - 1 below.
    const std::vector<RecordingInfo> rs = {{1, 100, 5}, {2, 200, 0}, {3, 300, 2}};
    struct Case {
        int64_t moment;
        std::optional<int64_t> standing, next;
    } cases[] = {
        {99, std::nullopt, std::nullopt},
        {100, 1, 2},
        {199, 1, 2},
        {200, 2, 3},
        {250, 2, 3},
        {300, 3, std::nullopt},
        {100000, 3, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto at = recordingAt(rs, c.moment);
        // Stops the test on a mismatch, since *c.standing is read below and must hold a value
        // whenever at does.
        ASSERT_EQ(at.has_value(), c.standing.has_value()) << c.moment;
        if (!at) continue;
        EXPECT_EQ(at->recording, rs[*c.standing - 1]) << c.moment;
        EXPECT_EQ(at->next ? std::optional<int64_t>(at->next->id) : std::nullopt, c.next)
            << c.moment;
    }
    EXPECT_EQ(recordingAt({}, 100), std::nullopt);
}

}  // namespace
}  // namespace torvane::history
