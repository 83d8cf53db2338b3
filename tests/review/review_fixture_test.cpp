// The review's findings and the why-not answers on a small database worked
// out by hand (tests/review/review_fixture.sql), in every form.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "review/findings.h"
#include "review/review_report.h"
#include "review/why_not.h"
#include "tests/visibility/fixture_db.h"

namespace torvane::review {
namespace {

// A CSV record of the fields as given, none of which needs quotes unless
// written quoted here.
std::string rec(const std::vector<std::string>& fields) {
    // The comma goes before each field but the first, so empty fields keep their places, and the
    // record ends in CR LF.
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + fields[i];
    return line + "\r\n";
}

// Fixed details, the time above all, let the reports below be compared whole.
RunDetails run() {
    return {"9.9.9", "sqlite:fixture", "", "2027-01-02T03:04:05", "--review"};
}

// Takes a review already made, so the tests can check its fields and its written form from one
// run.
std::string written(const Review& r, ReviewFormat format) {
    std::ostringstream out;
    writeReview(out, r, run(), format);
    return out.str();
}

// Two databases shared by the suite's tests: one with an everyone group, one without. A test that
// changed rows would change the results of those that run after it.
class ReviewFixture : public ::testing::Test {
  protected:
    // Runs once before the suite's first test, so the databases are not built again for each test
    // object.
    static void SetUpTestSuite() {
        db_ = new testing::SuiteDatabase(
            std::string(TORVANE_REVIEW_FIXTURE_DIR) + "/review_fixture.sql", "review");
        noEveryone_ = new testing::SuiteDatabase(
            std::string(TORVANE_REVIEW_FIXTURE_DIR) + "/review_fixture_no_everyone.sql", "plain");
    }
    // Runs once after the suite's last test; the raw pointers are owned by the suite and freed
    // here.
    static void TearDownTestSuite() {
        delete db_;
        delete noEveryone_;
    }
    // Static because SetUpTestSuite is static and runs before there is a test object to hold them.
    static testing::SuiteDatabase* db_;
    static testing::SuiteDatabase* noEveryone_;
};

// The definitions the static members need outside the class; both stay null until SetUpTestSuite
// fills them.
testing::SuiteDatabase* ReviewFixture::db_ = nullptr;
testing::SuiteDatabase* ReviewFixture::noEveryone_ = nullptr;

// Thirteen bands without gaps, the first for 0 alone and the last open at the top. The six users
// see from 1 to 3 groups, so all fall in 1-4, and the empty bands are still written.
const char* const kDistributionText =
    "  0: 0\n  1-4: 6\n  5-9: 0\n  10-24: 0\n  25-49: 0\n  50-99: 0\n  100-249: 0\n"
    "  250-499: 0\n  500-999: 0\n  1000-2499: 0\n  2500-4999: 0\n  5000-9999: 0\n"
    "  10000 or more: 0\n";

// The figures can be checked against each other. The users see 3+3+2+2+1+1 = 12 groups, but there
// are 1+6+6 = 13 routes: Adams reaches Account/MINE both as its owner and through T1, which is one
// group by two routes. MINE likewise counts once among the six groups, though it has two owners.
TEST_F(ReviewFixture, FindingsAsText) {
    const Review r = runReview(db_->conn(), ReviewOptions{});
    // The whole text is compared, so order and wording count too. Ties are settled here by family
    // and name for the widest groups (three with 2 users each) and by name for the users (Adams
    // before Eve, both with 3 groups). Singular and plural follow the number, as in "1 group" and
    // "3 groups".
    EXPECT_EQ(written(r, ReviewFormat::Text),
              std::string("Access review of sqlite:fixture, 2027-01-02T03:04:05\n"
                          "  users: 6\n"
                          "  groups: 6\n"
                          "  groups nobody sees: 2\n"
                          "  stranded groups: 1\n"
                          "  name clashes: 1\n"
                          "  users who see nothing: 0\n"
                          "\n"
                          "Groups nobody sees (2):\n"
                          "  Opportunity/Orphan, owned by nobody (ZZ9: no user's id, no code "
                          "granted to anybody)\n"
                          "  Opportunity/Unused team, owned by the code Team Three (T3, granted "
                          "to 0 users)\n"
                          "\n"
                          "Stranded groups: everyone who sees them other than through everyone is "
                          "retired or has no security row (1):\n"
                          "  Contact/Old list, owned by the code T2 (granted to 2 users); seen by "
                          "Baker Bob (BBAKER) [retired], Cole Cy [no security row]\n"
                          "\n"
                          "Everyone groups: owned by SYST00000001, every user's by design (1):\n"
                          "  Account/Shared\n"
                          "\n"
                          "The widest groups other than everyone's, by the users who reach them "
                          "through an owner (3):\n"
                          "  1. Account/MINE: 2 users, owned by the code Team One (T1, granted to "
                          "2 users), the user Adams Amy (AADAMS)\n"
                          "  2. Contact/Old list: 2 users, owned by the code T2 (granted to 2 "
                          "users)\n"
                          "  3. Contact/Team list: 2 users, owned by the code Team One (T1, "
                          "granted to 2 users)\n"
                          "\n"
                          "Name clashes: one family and one name, different owners (1):\n"
                          "  Account/MINE, owned by the code Team One (T1, granted to 2 users), "
                          "the user Adams Amy (AADAMS); 1 user sees it more than once\n"
                          "\n"
                          "Users of the listed types who see no group (0):\n"
                          "\n"
                          "The users who see the most (6):\n"
                          "  1. Adams Amy (AADAMS), id U1: 3 groups\n"
                          "  2. Eve<&> Ed \"E\" (EEVE), id U5: 3 groups\n"
                          "  3. Baker Bob (BBAKER), id U2: 2 groups\n"
                          "  4. Cole Cy, id U3: 2 groups\n"
                          "  5. Dunn Di (DDUNN), id U4: 1 group\n"
                          "  6. Fox Fay (FFOX), id U6: 1 group\n"
                          "\n"
                          "Users by type:\n"
                          "  N: 2\n  M: 0\n  C: 0\n  P: 0\n  V: 0\n  T: 0\n  R: 1\n  X: 2\n"
                          "  (no security row): 1\n"
                          "\n"
                          "Groups by family:\n"
                          "  Account: 2\n  Contact: 2\n  Opportunity: 2\n"
                          "\n"
                          "Routes by kind:\n"
                          "  own: 1\n  team: 6\n  everyone: 6\n"
                          "\n"
                          "Users by the number of groups they see:\n") +
                  kDistributionText);
}

TEST_F(ReviewFixture, FindingsAsCsv) {
    const Review r = runReview(db_->conn(), ReviewOptions{});
    // Thirteen commas lead from finding, the 1st field, to label, the 14th, leaving the twelve
    // between them empty. With label, count and the closing two commas that makes the header's 17
    // fields. A new column before label changes this number.
    const std::string e13(13, ',');
    std::string expected =
        "finding,rank,family,name,owner,everyone,users,userid,lastname,firstname,usercode,type,"
        "security_row,label,count,owner_kind,owner_name\r\n";
    for (const auto& [k, v] :
         std::vector<std::pair<std::string, std::string>>{{"users", "6"},
                                                          {"groups", "6"},
                                                          {"nobody_sees", "2"},
                                                          {"stranded", "1"},
                                                          {"name_clashes", "1"},
                                                          {"sees_nothing", "0"}})
        expected += "summary" + e13 + k + "," + v + ",,\r\n";
    // ZZ9 keeps its id in the owner field although its kind is "nobody"; a group whose owner is
    // NULL has that field empty.
    expected += rec({"nobody_sees", "", "Opportunity", "Orphan", "ZZ9", "", "", "", "", "", "", "",
                     "", "", "", "nobody", ""});
    // T3 is granted to no user, yet it is still a code with a name, so its kind is "code" and not
    // "nobody".
    expected += rec({"nobody_sees", "", "Opportunity", "Unused team", "T3", "", "", "", "", "", "",
                     "", "", "", "", "code", "Team Three"});
    // One record for each user who still sees the stranded group, the group's fields repeated.
    // Baker counts as retired by type R. T2 has no name, so owner_name stays empty.
    expected += rec({"stranded", "", "Contact", "Old list", "T2", "", "", "U2", "Baker", "Bob",
                     "BBAKER", "R", "yes", "", "", "code", ""});
    // Cole has no security row, so the type is empty and security_row says "no"; the empty type
    // alone would not tell why.
    expected += rec({"stranded", "", "Contact", "Old list", "T2", "", "", "U3", "Cole", "Cy", "",
                     "", "no", "", "", "code", ""});
    // The users field is 6, the whole user table, as an everyone group reaches them all. Such a
    // group has its own finding and does not appear among the widest.
    expected += rec({"everyone_group", "", "Account", "Shared", "SYST00000001", "yes", "6", "", "",
                     "", "", "", "", "", "", "everyone", ""});
    // Several owners in one field, in one order in all three.
    expected += rec({"widest", "1", "Account", "MINE", "\"T1, U1\"", "no", "2", "", "", "", "", "",
                     "", "", "", "\"code, user\"", "\"Team One, Adams Amy (AADAMS)\""});
    // The everyone field is "no" here, and the users field counts those who reach the group
    // through an owner, Baker and Cole, not the six who would come with an everyone row.
    expected += rec({"widest", "2", "Contact", "Old list", "T2", "no", "2", "", "", "", "", "", "",
                     "", "", "code", ""});
    expected += rec({"widest", "3", "Contact", "Team list", "T1", "no", "2", "", "", "", "", "", "",
                     "", "", "code", "Team One"});
    // A clash gets one record for each owner, where "widest" puts both owners in one field. The
    // users field holds a different figure here: the users who see the name more than once. That
    // is 1, Adams, who has U1's row and T1's; Eve, the other user with T1, sees just one.
    expected += rec({"name_clash", "", "Account", "MINE", "T1", "", "1", "", "", "", "", "", "", "",
                     "", "code", "Team One"});
    expected += rec({"name_clash", "", "Account", "MINE", "U1", "", "1", "", "", "", "", "", "", "",
                     "", "user", "Adams Amy (AADAMS)"});
    // The groups seen stand in count, the 15th field, and not in users, which is about a group.
    expected += rec({"sees_most", "1", "", "", "", "", "", "U1", "Adams", "Amy", "AADAMS", "N",
                     "yes", "", "3", "", ""});
    // The quotes in the first name make the writer quote the field and double them. The last
    // name's <, & and > have no meaning in CSV and stay bare.
    expected += rec({"sees_most", "2", "", "", "", "", "", "U5", "Eve<&>", "\"Ed \"\"E\"\"\"",
                     "EEVE", "X", "yes", "", "3", "", ""});
    expected += rec({"sees_most", "3", "", "", "", "", "", "U2", "Baker", "Bob", "BBAKER", "R",
                     "yes", "", "2", "", ""});
    expected += rec(
        {"sees_most", "4", "", "", "", "", "", "U3", "Cole", "Cy", "", "", "no", "", "2", "", ""});
    // The type is written as the database holds it, "n", although the count by type below puts
    // Dunn under N.
    expected += rec({"sees_most", "5", "", "", "", "", "", "U4", "Dunn", "Di", "DDUNN", "n", "yes",
                     "", "1", "", ""});
    expected += rec({"sees_most", "6", "", "", "", "", "", "U6", "Fox", "Fay", "FFOX", "X", "yes",
                     "", "1", "", ""});
    // Labels come in a fixed order and those with 0 are kept. N is 2 because Adams's "N" and
    // Dunn's "n" count together, and Cole, without a security row, has a label of his own, so the
    // types add up to all six users: 2+1+2+1.
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, int>>>> counts{
        {"users_by_type",
         {{"N", 2},
          {"M", 0},
          {"C", 0},
          {"P", 0},
          {"V", 0},
          {"T", 0},
          {"R", 1},
          {"X", 2},
          {"(no security row)", 1}}},
        {"groups_by_family", {{"Account", 2}, {"Contact", 2}, {"Opportunity", 2}}},
        {"routes_by_kind", {{"own", 1}, {"team", 6}, {"everyone", 6}}},
        {"distribution",
         {{"0", 0},
          {"1-4", 6},
          {"5-9", 0},
          {"10-24", 0},
          {"25-49", 0},
          {"50-99", 0},
          {"100-249", 0},
          {"250-499", 0},
          {"500-999", 0},
          {"1000-2499", 0},
          {"2500-4999", 0},
          {"5000-9999", 0},
          {"10000 or more", 0}}}};
    // Same shape as the summary records: thirteen commas, the label, the count and two empty owner
    // fields.
    for (const auto& [finding, list] : counts)
        for (const auto& [label, n] : list)
            expected += finding + e13 + label + "," + std::to_string(n) + ",,\r\n";
    // Comparing the whole text also catches a record too many or one out of its place.
    EXPECT_EQ(written(r, ReviewFormat::Csv), expected);
}

// The same findings in JSON, where each entry of a list is on its own line and an empty list is
// written as [] on one line, as for sees_nothing. Ids stay in "owners" while "owner_details" adds
// kind and name, and granted_to for codes alone.
TEST_F(ReviewFixture, FindingsAsJson) {
    const Review r = runReview(db_->conn(), ReviewOptions{});
    const std::string json = written(r, ReviewFormat::Json);
    // Counts and yes-or-no values are bare numbers and booleans, not strings. The quotes in Eve's
    // first name are escaped with a backslash, while <, & and > stay as they are, unlike in the
    // HTML page.
    EXPECT_EQ(
        json,
        "{\"run\":{\"version\":\"9.9.9\",\"server\":\"sqlite:fixture\",\"database\":\"\","
        "\"time\":\"2027-01-02T03:04:05\",\"options\":\"--review\"},\n"
        "\"summary\":{\"users\":6,\"groups\":6,\"nobody_sees\":2,\"stranded\":1,"
        "\"name_clashes\":1,\"sees_nothing\":0},\n"
        "\"nobody_sees\":[\n"
        "{\"family\":\"Opportunity\",\"name\":\"Orphan\",\"owners\":[\"ZZ9\"],\"owner_details\":["
        "{\"id\":\"ZZ9\",\"kind\":\"nobody\",\"name\":\"\"}]},\n"
        "{\"family\":\"Opportunity\",\"name\":\"Unused team\",\"owners\":[\"T3\"],"
        "\"owner_details\":[{\"id\":\"T3\",\"kind\":\"code\",\"name\":\"Team Three\","
        "\"granted_to\":0}]}\n"
        "],\n"
        "\"stranded\":[\n"
        "{\"family\":\"Contact\",\"name\":\"Old list\",\"owners\":[\"T2\"],\"owner_details\":["
        "{\"id\":\"T2\",\"kind\":\"code\",\"name\":\"\",\"granted_to\":2}],\"users\":["
        "{\"userid\":\"U2\",\"lastname\":\"Baker\",\"firstname\":\"Bob\",\"usercode\":"
        "\"BBAKER\",\"type\":\"R\",\"security_row\":true},"
        "{\"userid\":\"U3\",\"lastname\":\"Cole\",\"firstname\":\"Cy\",\"usercode\":\"\","
        "\"type\":\"\",\"security_row\":false}]}\n"
        "],\n"
        "\"everyone_groups\":[\n"
        "{\"family\":\"Account\",\"name\":\"Shared\",\"users\":6}\n"
        "],\n"
        "\"widest\":[\n"
        "{\"rank\":1,\"family\":\"Account\",\"name\":\"MINE\",\"users\":2,\"everyone\":false,"
        "\"owners\":[\"T1\",\"U1\"],\"owner_details\":[{\"id\":\"T1\",\"kind\":\"code\","
        "\"name\":\"Team One\",\"granted_to\":2},{\"id\":\"U1\",\"kind\":\"user\",\"name\":"
        "\"Adams Amy (AADAMS)\"}]},\n"
        "{\"rank\":2,\"family\":\"Contact\",\"name\":\"Old list\",\"users\":2,\"everyone\":"
        "false,\"owners\":[\"T2\"],\"owner_details\":[{\"id\":\"T2\",\"kind\":\"code\","
        "\"name\":\"\",\"granted_to\":2}]},\n"
        "{\"rank\":3,\"family\":\"Contact\",\"name\":\"Team list\",\"users\":2,\"everyone\":"
        "false,\"owners\":[\"T1\"],\"owner_details\":[{\"id\":\"T1\",\"kind\":\"code\","
        "\"name\":\"Team One\",\"granted_to\":2}]}\n"
        "],\n"
        "\"name_clashes\":[\n"
        "{\"family\":\"Account\",\"name\":\"MINE\",\"owners\":[\"T1\",\"U1\"],"
        "\"owner_details\":[{\"id\":\"T1\",\"kind\":\"code\",\"name\":\"Team One\","
        "\"granted_to\":2},{\"id\":\"U1\",\"kind\":\"user\",\"name\":\"Adams Amy (AADAMS)\"}],"
        "\"users_seeing_several\":1}\n"
        "],\n"
        "\"sees_nothing\":[],\n"
        "\"sees_most\":[\n"
        "{\"rank\":1,\"userid\":\"U1\",\"lastname\":\"Adams\",\"firstname\":\"Amy\","
        "\"usercode\":\"AADAMS\",\"type\":\"N\",\"security_row\":true,\"groups\":3},\n"
        "{\"rank\":2,\"userid\":\"U5\",\"lastname\":\"Eve<&>\",\"firstname\":\"Ed \\\"E\\\"\","
        "\"usercode\":\"EEVE\",\"type\":\"X\",\"security_row\":true,\"groups\":3},\n"
        "{\"rank\":3,\"userid\":\"U2\",\"lastname\":\"Baker\",\"firstname\":\"Bob\","
        "\"usercode\":\"BBAKER\",\"type\":\"R\",\"security_row\":true,\"groups\":2},\n"
        "{\"rank\":4,\"userid\":\"U3\",\"lastname\":\"Cole\",\"firstname\":\"Cy\","
        "\"usercode\":\"\",\"type\":\"\",\"security_row\":false,\"groups\":2},\n"
        "{\"rank\":5,\"userid\":\"U4\",\"lastname\":\"Dunn\",\"firstname\":\"Di\","
        "\"usercode\":\"DDUNN\",\"type\":\"n\",\"security_row\":true,\"groups\":1},\n"
        "{\"rank\":6,\"userid\":\"U6\",\"lastname\":\"Fox\",\"firstname\":\"Fay\","
        "\"usercode\":\"FFOX\",\"type\":\"X\",\"security_row\":true,\"groups\":1}\n"
        "],\n"
        "\"users_by_type\":[\n"
        "{\"label\":\"N\",\"count\":2},\n{\"label\":\"M\",\"count\":0},\n"
        "{\"label\":\"C\",\"count\":0},\n{\"label\":\"P\",\"count\":0},\n"
        "{\"label\":\"V\",\"count\":0},\n{\"label\":\"T\",\"count\":0},\n"
        "{\"label\":\"R\",\"count\":1},\n{\"label\":\"X\",\"count\":2},\n"
        "{\"label\":\"(no security row)\",\"count\":1}\n"
        "],\n"
        "\"groups_by_family\":[\n"
        "{\"label\":\"Account\",\"count\":2},\n{\"label\":\"Contact\",\"count\":2},\n"
        "{\"label\":\"Opportunity\",\"count\":2}\n"
        "],\n"
        "\"routes_by_kind\":[\n"
        "{\"label\":\"own\",\"count\":1},\n{\"label\":\"team\",\"count\":6},\n"
        "{\"label\":\"everyone\",\"count\":6}\n"
        "],\n"
        "\"distribution\":[\n"
        "{\"label\":\"0\",\"count\":0},\n{\"label\":\"1-4\",\"count\":6},\n"
        "{\"label\":\"5-9\",\"count\":0},\n{\"label\":\"10-24\",\"count\":0},\n"
        "{\"label\":\"25-49\",\"count\":0},\n{\"label\":\"50-99\",\"count\":0},\n"
        "{\"label\":\"100-249\",\"count\":0},\n{\"label\":\"250-499\",\"count\":0},\n"
        "{\"label\":\"500-999\",\"count\":0},\n{\"label\":\"1000-2499\",\"count\":0},\n"
        "{\"label\":\"2500-4999\",\"count\":0},\n{\"label\":\"5000-9999\",\"count\":0},\n"
        "{\"label\":\"10000 or more\",\"count\":0}\n"
        "]\n"
        "}\n");
}

// The HTML page's figures and its escaping; the browser test reads the rest.
TEST_F(ReviewFixture, FindingsAsHtml) {
    const Review r = runReview(db_->conn(), ReviewOptions{});
    const std::string html = written(r, ReviewFormat::Html);
    // rfind from position 0 can match just at the very start, so nothing, not even a blank line,
    // may come before the doctype.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
    // This policy lets the page load nothing and allows its inline styles, so the page has to be
    // complete in itself. The three checks after it look for what would break that: an address
    // with http: or https:, or a script.
    EXPECT_NE(html.find("content=\"default-src 'none'; style-src 'unsafe-inline'\""),
              std::string::npos);
    EXPECT_EQ(html.find("http:"), std::string::npos);
    EXPECT_EQ(html.find("https:"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    // Needs the check after it too: one escaped cell does not rule out the raw name being written
    // in another place, since Eve is also listed elsewhere by a finding.
    EXPECT_NE(html.find("<td>Eve&lt;&amp;&gt;</td><td>Ed &quot;E&quot;</td>"), std::string::npos);
    EXPECT_EQ(html.find("Eve<&>"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"figure\" data-figure=\"nobody_sees\">2</span>"),
              std::string::npos);
    EXPECT_NE(html.find("<dd id=\"run-version\">torvane-access 9.9.9</dd>"), std::string::npos);
    // The same 1-4 band and count as in the text report, carried in attributes.
    EXPECT_NE(html.find("data-label=\"1-4\" data-count=\"6\""), std::string::npos);
    EXPECT_NE(html.find("<table id=\"widest\">"), std::string::npos);
}

// Without an everyone group Dunn (type "n", one of the list's) sees nothing;
// Fox's type is not the list's.
TEST_F(ReviewFixture, UsersWhoSeeNothing) {
    ReviewOptions top2;
    // Cuts both ranked lists to two entries. The totals are not cut: the review still counts 5
    // groups, and the bands still add up to 2 + 4 = 6 users.
    top2.top = 2;
    const Review r = runReview(noEveryone_->conn(), top2);
    ASSERT_EQ(r.seeNothing.size(), 1u);
    EXPECT_EQ(r.seeNothing[0].userid, "U4");
    ASSERT_EQ(r.seeMost.size(), 2u);
    EXPECT_EQ(r.seeMost[0].userid, "U1");
    // One fewer than with the everyone group, since Account/Shared no longer counts for Adams.
    EXPECT_EQ(r.seeMost[0].groupsSeen, 2);
    EXPECT_EQ(r.seeMost[1].userid, "U5");
    ASSERT_EQ(r.widest.size(), 2u);
    // The cut keeps the first two of the order seen in the full report, where Contact/Team list
    // was third.
    EXPECT_EQ(r.widest[0].group.name, "MINE");
    EXPECT_EQ(r.widest[1].group.name, "Old list");
    EXPECT_EQ(r.distribution[0].count, 2);  // Dunn and Fox
    // Index 1 is the band 1-4: the four users who still see groups as owners or through a team.
    EXPECT_EQ(r.distribution[1].count, 4);
    // Index 2 is "everyone", after own and team. The entry stays in the list with 0, so the places
    // of the kinds do not shift.
    EXPECT_EQ(r.routesByKind[2].count, 0);
    EXPECT_EQ(r.groups, 5);
    const std::string text = written(r, ReviewFormat::Text);
    EXPECT_NE(text.find("Users of the listed types who see no group (1):\n"
                        "  Dunn Di (DDUNN), id U4, type n\n"),
              std::string::npos);
}

// Cancelling from the progress stops the review.
TEST_F(ReviewFixture, ProgressAndCancel) {
    // Records each step before answering, so the size is the number of this call, counted from 1,
    // and the call numbered stopAt returns false to cancel. The default -1 matches no call and
    // lets the review run to its end.
    struct Recorder : ReviewProgress {
        std::vector<std::pair<long, long>> steps;
        long stopAt = -1;
        bool step(long done, long total) override {
            steps.push_back({done, total});
            return static_cast<long>(steps.size()) != stopAt;
        }
    } all;
    runReview(db_->conn(), ReviewOptions{}, &all);
    ASSERT_GE(all.steps.size(), 3u);
    // The total, 8, is known from the first step, when nothing is done yet, and the last step
    // reports all of it.
    EXPECT_EQ(all.steps.front(), std::make_pair(0L, 8L));
    EXPECT_EQ(all.steps.back(), std::make_pair(8L, 8L));
    // Runs up to and including the last step: cancelling at 8 of 8 still throws, although the work
    // is reported as done.
    for (long n = 1; n <= static_cast<long>(all.steps.size()); ++n) {
        Recorder stopping;
        stopping.stopAt = n;
        EXPECT_THROW(runReview(db_->conn(), ReviewOptions{}, &stopping), Cancelled) << n;
        // After a false answer no further step is reported, so exactly n calls were made.
        EXPECT_EQ(static_cast<long>(stopping.steps.size()), n);
    }
}

// Asks and writes in one go. allSee may be null; when given, it is set only if the user and the
// group were found, and otherwise keeps the caller's value.
std::string whyNotText(Connection& conn, const std::string& user, const GroupKey& group,
                       AnswerFormat format, bool* allSee = nullptr) {
    WhyNotAnswer a;
    const auto notFound = whyNot(conn, user, group, a);
    if (notFound) return "not found: " + notFound->what;
    if (allSee) *allSee = a.allSee();
    std::ostringstream out;
    writeWhyNot(out, a, format);
    return out.str();
}

TEST_F(ReviewFixture, WhyNot) {
    Connection& conn = db_->conn();
    struct Case {
        const char* user;
        GroupKey group;
        bool sees;
        const char* text;
    };
    // Users are asked for by name or by user code in either letter case. Groups match whatever
    // their letter case and trailing blanks, but are written as asked, hence "mine" and the two
    // blanks in "Shared  through". Orphan's ZZ9 belongs to nobody, yet a grant of it would give
    // access, because the rows do carry that id; a NULL owner offers no such grant.
    const Case cases[] = {
        {"Adams Amy",
         {"Account", "mine"},
         true,
         "Adams Amy (AADAMS) sees Account/mine through own\n"
         "Adams Amy (AADAMS) sees Account/mine through team Team One (T1)\n"},
        {"ddunn",
         {"Account", "Shared "},
         true,
         "Dunn Di (DDUNN) sees Account/Shared  through everyone\n"},
        {"DDUNN",
         {"Contact", "Team list"},
         false,
         "Dunn Di (DDUNN) does not see Contact/Team list.\n"
         "  Owned by:\n"
         "    T1: the code Team One, granted to 2 users\n"
         "  Access would come from a grant to U4 (a row of secrights) of any of: T1\n"},
        {"DDUNN",
         {"Account", "Mine"},
         false,
         "Dunn Di (DDUNN) does not see Account/Mine.\n"
         "  Owned by:\n"
         "    T1: the code Team One, granted to 2 users\n"
         "    U1: the user Adams Amy (AADAMS)\n"
         "  Access would come from a grant to U4 (a row of secrights) of any of: T1 U1\n"},
        {"Cole Cy",
         {"Opportunity", "Orphan"},
         false,
         "Cole Cy does not see Opportunity/Orphan.\n"
         "  Owned by:\n"
         "    ZZ9: nobody (no user's id, no code granted to anybody)\n"
         "  Access would come from a grant to U3 (a row of secrights) of any of: ZZ9\n"},
        {"FFOX",
         {"Contact", "Old list"},
         false,
         "Fox Fay (FFOX) does not see Contact/Old list.\n"
         "  Owned by:\n"
         "    T2: the code T2, granted to 2 users\n"
         "  Access would come from a grant to U6 (a row of secrights) of any of: T2\n"},
        {"FFOX",
         {"Opportunity", "Unused team"},
         false,
         "Fox Fay (FFOX) does not see Opportunity/Unused team.\n"
         "  Owned by:\n"
         "    T3: the code Team Three, granted to 0 users\n"
         "  Access would come from a grant to U6 (a row of secrights) of any of: T3\n"},
        {"Nobody", {"Account", "Mine"}, false, "not found: No user \"Nobody\"."},
        {"DDUNN",
         {"Ticket", "Not a group"},
         false,
         "not found: No group \"Ticket/Not a group\" of type 8 in the families Account, "
         "Contact and Opportunity."},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of what is expected, so the check below fails if the call leaves
        // it unset.
        bool allSee = !c.sees;
        EXPECT_EQ(whyNotText(conn, c.user, c.group, AnswerFormat::Text, &allSee), c.text)
            << c.user << " " << c.group.name;
        // For a user or group not found the helper returns before setting allSee, which then still
        // holds the opposite value, so it is not compared.
        if (std::string(c.text).rfind("not found", 0) != 0) {
            EXPECT_EQ(allSee, c.sees) << c.user;
        }
    }
}

TEST_F(ReviewFixture, WhyNotAsCsvAndJson) {
    Connection& conn = db_->conn();
    const char* header =
        "lastname,firstname,usercode,userid,family,name,sees,route,owner_id,owner_kind,"
        "owner_name\r\n";
    // "U1" is an id, and a user is found by name or user code, so the answer is not found. The
    // message is the same whatever the format, as nothing gets written.
    EXPECT_EQ(whyNotText(conn, "U1", {"Account", "Mine"}, AnswerFormat::Csv),
              "not found: No user \"U1\".");
    // A user who sees the group gets one record for each route, own before team, and the owner
    // fields name what the route goes through: U1 itself, then T1.
    EXPECT_EQ(whyNotText(conn, "AADAMS", {"Account", "Mine"}, AnswerFormat::Csv),
              std::string(header) +
                  "Adams,Amy,AADAMS,U1,Account,Mine,yes,own,U1,user,Adams Amy (AADAMS)\r\n" +
                  "Adams,Amy,AADAMS,U1,Account,Mine,yes,team,T1,code,Team One\r\n");
    // Without access there is one record for each owner instead, the route empty, in the order of
    // their ids: T1 before U1.
    EXPECT_EQ(whyNotText(conn, "DDUNN", {"Account", "Mine"}, AnswerFormat::Csv),
              std::string(header) + "Dunn,Di,DDUNN,U4,Account,Mine,no,,T1,code,Team One\r\n" +
                  "Dunn,Di,DDUNN,U4,Account,Mine,no,,U1,user,Adams Amy (AADAMS)\r\n");
    // With access the routes are filled and the owners and grants are empty lists. The everyone
    // group has no name of its own, so via_name repeats its id.
    EXPECT_EQ(whyNotText(conn, "EEVE", {"Account", "Shared"}, AnswerFormat::Json),
              "[\n{\"lastname\":\"Eve<&>\",\"firstname\":\"Ed \\\"E\\\"\",\"usercode\":\"EEVE\","
              "\"userid\":\"U5\",\"family\":\"Account\",\"name\":\"Shared\",\"sees\":true,"
              "\"routes\":[{\"route\":\"everyone\",\"via_id\":\"SYST00000001\",\"via_kind\":"
              "\"everyone\",\"via_name\":\"SYST00000001\"}],\"owners\":[],\"grants_that_would_give_"
              "access\":[]}\n]\n");
    // The reverse of the answer before: no routes, but the owner and the id whose grant would
    // help.
    EXPECT_EQ(whyNotText(conn, "DDUNN", {"Opportunity", "Orphan"}, AnswerFormat::Json),
              "[\n{\"lastname\":\"Dunn\",\"firstname\":\"Di\",\"usercode\":\"DDUNN\","
              "\"userid\":\"U4\",\"family\":\"Opportunity\",\"name\":\"Orphan\",\"sees\":false,"
              "\"routes\":[],\"owners\":[{\"id\":\"ZZ9\",\"kind\":\"nobody\",\"name\":\"\"}],"
              "\"grants_that_would_give_access\":[\"ZZ9\"]}\n]\n");
}

}  // namespace
}  // namespace torvane::review
