// Owners that are easy to miscount: a name whose rows are everyone's and a
// code's, and rows whose owner is NULL (tests/review/everyone_clash.sql,
// tests/review/null_owner.sql), in the findings and the why-not answers.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "database/sqlite_script.h"
#include "review/findings.h"
#include "review/review_report.h"
#include "review/why_not.h"
#include "tests/visibility/fixture_db.h"

namespace torvane::review {
namespace {

using testing::readTextFile;
using testing::TempDir;

// Builds small SQLite databases from SQL scripts and checks what the review and the why-not answer
// say about owners that are easy to count wrongly. A script is read from the fixture folder, gets
// extra INSERT batches where a case needs them, and is turned into a file that a Connection opens.
// The findings are compared as fields and as written text, the why-not answers as text alone. Each
// test or case has its own database, so rows added for one do not count in another.
std::string fixture(const char* name) {
    return readTextFile(std::string(TORVANE_REVIEW_FIXTURE_DIR) + "/" + name);
}

// A database of `script` in a folder of its own.
class ScriptDatabase {
  public:
    // The file is built before it is opened, as the connection finds it by its path.
    explicit ScriptDatabase(const std::string& script) {
        const std::string file = dir_.path() + "/db.sqlite";
        buildSqliteDatabaseFromScript(script, file);
        conn_ = createConnection();
        conn_->Open("Provider=SQLOLEDB.1;Data Source=sqlite:" + file);
    }
    Connection& conn() { return *conn_; }

  private:
    // Declared before conn_, so destroyed after it: the connection is gone before the folder's
    // destructor runs.
    TempDir dir_;
    std::unique_ptr<Connection> conn_;
};

std::string written(const Review& r, ReviewFormat format) {
    std::ostringstream out;
    // Version, server, database, time and options, in that order, fixed so that the output is the
    // same on each run.
    writeReview(out, r, {"9.9.9", "sqlite:fixture", "", "2027-01-02T03:04:05", "--review"}, format);
    return out.str();
}

std::string whyNotText(Connection& conn, const std::string& user, const GroupKey& group,
                       AnswerFormat format) {
    WhyNotAnswer a;
    // whyNot returns a value when the user or the group is not found; nothing is written then, and
    // the prefix tells this from a real answer.
    if (const auto notFound = whyNot(conn, user, group, a)) return "not found: " + notFound->what;
    std::ostringstream out;
    writeWhyNot(out, a, format);
    return out.str();
}

// Keeps `from` and leaves out `to`. A missing `from` gives a note that shows in the failed
// comparison; a missing `to` gives the rest of the text, since substr stops at the end.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) return "(no " + from + ")";
    return text.substr(at, text.find(to, at) - at);
}

// A blank part takes its separator or brackets with it, and trailing blanks are dropped before
// joining: "Lee  " and "Kim " give "Lee Kim (KLEE)".
TEST(UserDisplayName, BlankPartsLeaveNoBlank) {
    struct Case {
        const char *last, *first, *code, *shown;
    };
    const Case cases[] = {
        {"Adams", "Amy", "AADAMS", "Adams Amy (AADAMS)"},
        {"Cole", "Cy", "", "Cole Cy"},
        {"Administrator", "", "ADMIN", "Administrator (ADMIN)"},
        {"", "Ann", "ANN", "Ann (ANN)"},
        {"Lee  ", "Kim ", "KLEE", "Lee Kim (KLEE)"},
        {"", "", "X", "(X)"},
    };
    for (const auto& c : cases) EXPECT_EQ(userDisplayName(c.last, c.first, c.code), c.shown);
}

// The admin sees Key Accounts' everyone row as its own and as everyone's:
// one row, so nobody sees the name twice, until someone is granted T1 too.
TEST(EveryoneInANameClash, CountsUsersWhoSeeTwoRows) {
    const std::string script = fixture("everyone_clash.sql");
    struct Case {
        const char* what;
        // Added to the end of the fixture's script, each batch closed by a GO on its own line.
        std::string extraRows;
        long several;
    };
    // Everybody sees the everyone row without a grant, so a grant of T1 adds a second row for
    // whoever gets it: the admin alone or U2 alone makes 1, both make 2.
    const Case cases[] = {
        {"as found", "", 0},
        {"T1 granted to the admin",
         "INSERT INTO sysdba.secrights (accessid, seccodeid) VALUES ('SYST00000001', 'T1')\nGO\n",
         1},
        {"T1 granted to another user",
         "INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES "
         "('U2', 'bo', 'Bo', 'Bea')\nGO\n"
         "INSERT INTO sysdba.secrights (accessid, seccodeid) VALUES ('U2', 'T1')\nGO\n",
         1},
        {"T1 granted to both",
         "INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES "
         "('U2', 'bo', 'Bo', 'Bea')\nGO\n"
         "INSERT INTO sysdba.secrights (accessid, seccodeid) VALUES ('U2', 'T1'), "
         "('SYST00000001', 'T1')\nGO\n",
         2},
    };
    for (const auto& c : cases) {
        ScriptDatabase db(script + c.extraRows);
        const Review r = runReview(db.conn(), ReviewOptions{});
        // The clash is found in all four cases, since it depends on the owners of the name and not
        // on who is granted T1.
        ASSERT_EQ(r.nameClashes.size(), 1u) << c.what;
        EXPECT_EQ(r.nameClashes[0].group.name, "Key Accounts");
        EXPECT_EQ(r.nameClashes[0].group.owners, (std::vector<std::string>{"SYST00000001", "T1"}));
        EXPECT_EQ(r.nameClashes[0].usersSeeingSeveral, c.several) << c.what;
    }
    ScriptDatabase db(script);
    const std::string json = written(runReview(db.conn(), ReviewOptions{}), ReviewFormat::Json);
    // granted_to is written for the code and not for the everyone owner. T1 is a code even with 0
    // grants.
    EXPECT_EQ(between(json, "\"name_clashes\":[", "\n]"),
              "\"name_clashes\":[\n"
              "{\"family\":\"Account\",\"name\":\"Key Accounts\",\"owners\":[\"SYST00000001\","
              "\"T1\"],\"owner_details\":[{\"id\":\"SYST00000001\",\"kind\":\"everyone\","
              "\"name\":\"\"},{\"id\":\"T1\",\"kind\":\"code\",\"name\":\"\",\"granted_to\":0}],"
              "\"users_seeing_several\":0}");
}

class NullOwner : public ::testing::Test {
  protected:
    NullOwner() : db_(fixture("null_owner.sql")) {}
    ScriptDatabase db_;
};

// A NULL owner is nobody: Orphan has no owner and nobody sees it; Mixed is
// Smith's alone, no clash.
TEST_F(NullOwner, InTheFindings) {
    const Review r = runReview(db_.conn(), ReviewOptions{});
    // The group without an owner is counted too.
    EXPECT_EQ(r.groups, 2);
    ASSERT_EQ(r.nobodySees.size(), 1u);
    EXPECT_EQ(r.nobodySees[0].name, "Orphan");
    // A NULL adds no blank id to the list, so the writers have to cope with an empty one.
    EXPECT_TRUE(r.nobodySees[0].owners.empty());
    EXPECT_TRUE(r.nameClashes.empty());
    // Orphan is not ranked, as no user reaches it.
    ASSERT_EQ(r.widest.size(), 1u);
    EXPECT_EQ(r.widest[0].group.name, "Mixed");
    EXPECT_EQ(r.widest[0].group.owners, std::vector<std::string>{"U1"});

    const std::string text = written(r, ReviewFormat::Text);
    EXPECT_NE(text.find("Groups nobody sees (1):\n"
                        "  Contact/Orphan, with no owner (its rows' owner is NULL)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("(1):\n  1. Contact/Mixed: 1 user, owned by the user Smith Ann (ASMITH)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("different owners (0):\n"), std::string::npos);

    const std::string json = written(r, ReviewFormat::Json);
    EXPECT_NE(json.find("\"nobody_sees\":[\n"
                        "{\"family\":\"Contact\",\"name\":\"Orphan\",\"owners\":[],"
                        "\"owner_details\":[]}\n],"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"name_clashes\":[],"), std::string::npos);

    const std::string csv = written(r, ReviewFormat::Csv);
    // Twelve commas lead from name, the 4th field, to owner_kind, the 16th. The kind is "nobody",
    // as for an id that belongs to nobody, but here the owner field is empty as well.
    EXPECT_NE(csv.find("\r\nnobody_sees,,Contact,Orphan,,,,,,,,,,,,nobody,\r\n"), std::string::npos)
        << csv;

    const std::string html = written(r, ReviewFormat::Html);
    // The apostrophe of "rows'" is escaped as &#39; in the page.
    EXPECT_NE(html.find("<td>Contact</td><td>Orphan</td><td>no owner (its rows&#39; owner is "
                        "NULL)</td>"),
              std::string::npos);
}

// No grant is offered for a group without an owner; Mixed's owner is Smith.
TEST(NullOwnerWhyNot, OffersNoGrant) {
    // Bo is added as somebody who does not see Mixed. The row sets username and no user code, so
    // the answers show an empty usercode and the user is asked for as "Bo Bea".
    ScriptDatabase db(fixture("null_owner.sql") +
                      "INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES "
                      "('U2', 'bo', 'Bo', 'Bea')\nGO\n");
    Connection& conn = db.conn();
    EXPECT_EQ(whyNotText(conn, "ASMITH", {"Contact", "Orphan"}, AnswerFormat::Text),
              "Smith Ann (ASMITH) does not see Contact/Orphan.\n"
              "  It has no owner (its rows' owner is NULL): no grant can give access to it.\n");
    EXPECT_EQ(whyNotText(conn, "ASMITH", {"Contact", "Orphan"}, AnswerFormat::Json),
              "[\n{\"lastname\":\"Smith\",\"firstname\":\"Ann\",\"usercode\":\"ASMITH\","
              "\"userid\":\"U1\",\"family\":\"Contact\",\"name\":\"Orphan\",\"sees\":false,"
              "\"routes\":[],\"owners\":[],\"grants_that_would_give_access\":[]}\n]\n");
    // One record is written even without owners; with one record per owner and nothing else, the
    // "no" would be lost and just the header left.
    EXPECT_EQ(whyNotText(conn, "ASMITH", {"Contact", "Orphan"}, AnswerFormat::Csv),
              "lastname,firstname,usercode,userid,family,name,sees,route,owner_id,owner_kind,"
              "owner_name\r\n"
              "Smith,Ann,ASMITH,U1,Contact,Orphan,no,,,nobody,\r\n");
    // The id to grant is a user's, U1: a row of secrights can give access to a user's rows as well
    // as to a code's.
    EXPECT_EQ(whyNotText(conn, "Bo Bea", {"Contact", "Mixed"}, AnswerFormat::Text),
              "Bo Bea does not see Contact/Mixed.\n"
              "  Owned by:\n"
              "    U1: the user Smith Ann (ASMITH)\n"
              "  Access would come from a grant to U2 (a row of secrights) of any of: U1\n");
    EXPECT_EQ(whyNotText(conn, "Bo Bea", {"Contact", "Mixed"}, AnswerFormat::Json),
              "[\n{\"lastname\":\"Bo\",\"firstname\":\"Bea\",\"usercode\":\"\","
              "\"userid\":\"U2\",\"family\":\"Contact\",\"name\":\"Mixed\",\"sees\":false,"
              "\"routes\":[],\"owners\":[{\"id\":\"U1\",\"kind\":\"user\",\"name\":"
              "\"Smith Ann (ASMITH)\"}],\"grants_that_would_give_access\":[\"U1\"]}\n]\n");
}

}  // namespace
}  // namespace torvane::review
