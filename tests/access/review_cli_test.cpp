// torvane-access's review questions run as a monitoring script runs them:
// --diff of a snapshot against the database after changes and against
// files, --review, and --user with --group, each with its exit status, on
// the review's hand-worked fixture (tests/review/review_fixture.sql).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "database/sqlite_script.h"
#include "tests/settings/registry_home.h"
#include "tests/access/program_run.h"
#include "tests/visibility/fixture_db.h"

namespace torvane {
namespace {

using testing::readTextFile;
using testing::TempDir;

using Outcome = testing::ProgramOutcome;

using testing::shellQuoted;

// Runs the program as a separate process for each question and compares its exit status and output
// with what is expected. The suite builds two SQLite databases once from the same script, one as
// it stands and one with a few edits, and the tests put their questions to them. on() adds the
// database to the arguments and hands over to run(), which quotes them for the shell; save() turns
// one run's output into a snapshot file for a later run. Everything lies in one temporary folder,
// where each run overwrites the captured output of the run before, so runs must follow one
// another.
class ReviewCommand : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        testing::useFreshRegistryHome();
        dir_ = new TempDir;
        const std::string script = readTextFile(TORVANE_REVIEW_FIXTURE);
        before_ = new std::string(dir_->path() + "/before.sqlite");
        after_ = new std::string(dir_->path() + "/after.sqlite");
        buildSqliteDatabaseFromScript(script, *before_);
        // Every kind of change: a new everyone group, Adams retired, Dunn
        // granted T2, Eve's grant gone.
        std::string after = script;
        // Replaces the first occurrence, which must match the fixture to the blank. ASSERT_NE
        // leaves the lambda alone, not the set-up: if the fixture's wording changes, the failure
        // names the text not found and the other edits are still made.
        const auto change = [&](const std::string& from, const std::string& to) {
            const auto at = after.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            after.replace(at, from.size(), to);
        };
        change("('U1', 'AADAMS', 'N')", "('U1', 'AADAMS', 'R')");
        // One edit makes two changes: Eve's grant of T1 disappears and Dunn's grant of T2 takes
        // its place in the list.
        change(", ('U5', 'T1')", ", ('U4', 'T2')");
        // The Shared row is kept and used as an anchor, with the new everyone group put in after
        // it.
        change("  ('P01', 8, 'Account', 'Shared', 'SYST00000001'),",
               "  ('P01', 8, 'Account', 'Shared', 'SYST00000001'),\n"
               "  ('P11', 8, 'Contact', 'News', 'SYST00000001'),");
        buildSqliteDatabaseFromScript(after, *after_);
    }
    static void TearDownTestSuite() {
        delete before_;
        delete after_;
        delete dir_;
    }
    // With no settings left from before, a run without --server has no stored server to fall back
    // on.
    void SetUp() override { testing::deleteSettings(); }

    // Each argument is quoted by itself, so values with blanks such as Adams Amy reach the program
    // as one word.
    static Outcome run(const std::vector<std::string>& args) {
        std::string command = shellQuoted(TORVANE_ACCESS_PATH);
        for (const auto& a : args) command += " " + shellQuoted(a);
        return testing::runCommand(command, dir_->path());
    }
    // The server goes last, which is why the options echoed by --review end with it. The arguments
    // are taken by value because they are added to.
    static Outcome on(const std::string& db, std::vector<std::string> args) {
        args.insert(args.end(), {"--server", "sqlite:" + db});
        return run(args);
    }
    // Binary mode keeps the CSV line ends byte for byte. The stream is a temporary, closed at the
    // end of its statement, so the file is complete before the path is returned and another
    // process reads it.
    static std::string save(const std::string& name, const std::string& text) {
        const std::string path = dir_->path() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // These are pointers because the suite's set-up creates them and its tear-down deletes them;
    // the databases lie inside the folder.
    static TempDir* dir_;
    static std::string *before_, *after_;
};

TempDir* ReviewCommand::dir_ = nullptr;
std::string* ReviewCommand::before_ = nullptr;
std::string* ReviewCommand::after_ = nullptr;

// A script can tell the outcomes apart by status: 0 for no changes or a user who sees the group, 1
// for a user or group not found, 2 for wrong arguments, and these three for the rest.
constexpr int kChanges = 5, kDoesNotSee = 6, kBadSnapshot = 4;

// The same two states are compared three ways: snapshot with database, snapshot with snapshot, and
// from a snapshot written with --expand.
TEST_F(ReviewCommand, DiffAgainstTheDatabaseAfterChanges) {
    const Outcome all = on(*before_, {"--all", "--format", "csv"});
    ASSERT_EQ(all.status, 0) << all.err;
    const std::string old = save("old.csv", all.out);

    // The snapshot against the database it was written from: every kind of change is still listed
    // with its zero, and the status is 0.
    const Outcome same = on(*before_, {"--diff", old});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.err, "");
    EXPECT_EQ(same.out, "Changes from " + old +
                            " to the database: none\n"
                            "  every user's groups gained: 0\n"
                            "  every user's groups lost: 0\n"
                            "  users added: 0\n"
                            "  users removed: 0\n"
                            "  types changed: 0\n"
                            "  routes gained: 0\n"
                            "  routes lost: 0\n");

    // The total adds up the seven kinds: 1 + 0 + 1 + 1 + 1 + 1 + 2 = 7. Retiring Adams changes the
    // type and costs no route.
    const Outcome changed = on(*after_, {"--diff", old});
    EXPECT_EQ(changed.status, kChanges) << changed.err;
    EXPECT_EQ(changed.err, "");
    // Dunn, who saw only the everyone group, had no record in the snapshot,
    // so comes as added; Eve, left with the everyone group only, goes.
    EXPECT_EQ(changed.out,
              "Changes from " + old +
                  " to the database: 7\n"
                  "  every user's groups gained: 1\n"
                  "  every user's groups lost: 0\n"
                  "  users added: 1\n"
                  "  users removed: 1\n"
                  "  types changed: 1\n"
                  "  routes gained: 1\n"
                  "  routes lost: 2\n"
                  "gained: every user sees Contact/News through everyone (SYST00000001)\n"
                  "type changed: Adams Amy (AADAMS), id U1, from N to R\n"
                  "added: user Dunn Di (DDUNN), id U4, type n\n"
                  "gained: Dunn Di (DDUNN) sees Contact/Old list through team T2\n"
                  "removed: user Eve<&> Ed \"E\" (EEVE), id U5, type X\n"
                  "lost: Eve<&> Ed \"E\" (EEVE) sees Account/MINE through team Team One (T1)\n"
                  "lost: Eve<&> Ed \"E\" (EEVE) sees Contact/Team list through team Team One "
                  "(T1)\n");

    // The same between two files, with no connection at all.
    const Outcome now = on(*after_, {"--all", "--format", "csv"});
    const std::string newer = save("new.csv", now.out);
    const Outcome files = run({"--diff", old, newer, "--format", "csv"});
    EXPECT_EQ(files.status, kChanges) << files.err;
    // The first seven records are the summary, with a count and nothing after it; the records of
    // single changes leave the count empty, so the second column tells them apart. T2 has no
    // description, so its id stands in via_name too.
    EXPECT_EQ(files.out,
              "change,count,lastname,firstname,usercode,type,old_type,userid,family,name,route,"
              "via_id,via_name\r\n"
              "every_user_gained,1,,,,,,,,,,,\r\n"
              "every_user_lost,0,,,,,,,,,,,\r\n"
              "user_added,1,,,,,,,,,,,\r\n"
              "user_removed,1,,,,,,,,,,,\r\n"
              "type_changed,1,,,,,,,,,,,\r\n"
              "route_gained,1,,,,,,,,,,,\r\n"
              "route_lost,2,,,,,,,,,,,\r\n"
              "every_user_gained,,,,,,,,Contact,News,everyone,SYST00000001,\r\n"
              "type_changed,,Adams,Amy,AADAMS,R,N,U1,,,,,\r\n"
              "user_added,,Dunn,Di,DDUNN,n,,U4,,,,,\r\n"
              "route_gained,,Dunn,Di,DDUNN,n,,U4,Contact,Old list,team,T2,T2\r\n"
              "user_removed,,Eve<&>,\"Ed \"\"E\"\"\",EEVE,X,,U5,,,,,\r\n"
              "route_lost,,Eve<&>,\"Ed \"\"E\"\"\",EEVE,X,,U5,Account,MINE,team,T1,Team One\r\n"
              "route_lost,,Eve<&>,\"Ed \"\"E\"\"\",EEVE,X,,U5,Contact,Team list,team,T1,Team "
              "One\r\n");
    // A file against itself has no changes whatever the format, so the status is 0.
    const Outcome unchanged = run({"--diff", newer, newer, "--format", "json"});
    EXPECT_EQ(unchanged.status, 0) << unchanged.err;

    // With --expand every user is in the snapshot, and the everyone group is
    // still said once.
    const Outcome expanded = on(*before_, {"--all", "--expand", "--format", "csv"});
    const std::string oldExpanded = save("old-expanded.csv", expanded.out);
    // The everyone routes that --expand repeats for each user must not be taken for changes
    // against the same database.
    EXPECT_EQ(on(*before_, {"--diff", oldExpanded}).status, 0);
    const Outcome fromExpanded = on(*after_, {"--diff", oldExpanded, "--format", "json"});
    EXPECT_EQ(fromExpanded.status, kChanges) << fromExpanded.err;
    // The total is 5 here and 7 above: Dunn and Eve have records on both sides through the
    // everyone group, so neither is added or removed. That leaves 1 + 1 + 1 + 2.
    EXPECT_NE(fromExpanded.out.find("\"summary\":{\"every_user_gained\":1,\"every_user_lost\":0,"
                                    "\"user_added\":0,\"user_removed\":0,\"type_changed\":1,"
                                    "\"route_gained\":1,\"route_lost\":2,\"total\":5}"),
              std::string::npos)
        << fromExpanded.out;
}

// A broken snapshot: its name and line on standard error, nothing on
// standard output, a status of its own.
TEST_F(ReviewCommand, BrokenSnapshots) {
    const Outcome all = on(*before_, {"--all", "--format", "csv"});
    // Five bytes take away the last line end and a few characters before it, so the last record is
    // left unfinished.
    const std::string cut = save("cut.csv", all.out.substr(0, all.out.size() - 5));
    // The unfinished line has the number of the last whole one. If the full output has 10 line
    // ends, the cut file has 9 and an open tenth line, and the message must say 10.
    const long lines = static_cast<long>(std::count(all.out.begin(), all.out.end(), '\n'));
    // The broken file is the older side, then both sides, then the newer side after a good older
    // one; the same message is expected each time.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--diff", cut}, {"--diff", cut, cut}, {"--diff", save("good.csv", all.out), cut}}) {
        // Two arguments mean one snapshot, which needs a database to compare with; three mean two
        // files and no server.
        const Outcome r = args.size() == 2 ? on(*before_, args) : run(args);
        EXPECT_EQ(r.status, kBadSnapshot) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "torvane-access: " + cut + ":" + std::to_string(lines) +
                             ": the last record has no line end: the file is cut short\n");
    }
    // Both files are bad here, and the older one, named first, is the one reported.
    const Outcome missing = run({"--diff", dir_->path() + "/none.csv", cut});
    EXPECT_EQ(missing.status, kBadSnapshot);
    EXPECT_EQ(missing.err, "torvane-access: " + dir_->path() +
                               "/none.csv: cannot open: No such file or directory\n");
}

TEST_F(ReviewCommand, ReviewInEveryForm) {
    const Outcome json = on(*before_, {"--review", "--format", "json", "--top", "2"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.err, "");
    // rfind from position 0 finds the text only at the very start. The comparison stops before the
    // time, which differs from run to run.
    EXPECT_EQ(json.out.rfind("{\"run\":{\"version\":\"" TORVANE_VERSION "\",\"server\":\"sqlite:" +
                                 *before_ + "\",\"database\":\"\",\"time\":\"",
                             0),
              0u)
        << json.out;
    // The options are echoed in the order given, followed by the server that on() added.
    EXPECT_NE(
        json.out.find("\"options\":\"--review --format json --top 2 --server sqlite:" + *before_ +
                      "\"},\n\"summary\":{\"users\":6,\"groups\":6,"
                      "\"nobody_sees\":2,\"stranded\":1,\"name_clashes\":1,"
                      "\"sees_nothing\":0},"),
        std::string::npos);
    // With --top 2 the widest list ends at two groups. MINE counts 2 users, not 3: T1 is granted
    // to two, and its other owner U1 is Adams, who is one of them and counts once. Both groups
    // have 2 users, so the tie is settled with Account before Contact.
    EXPECT_NE(json.out.find("\"everyone_groups\":[\n"
                            "{\"family\":\"Account\",\"name\":\"Shared\",\"users\":6}\n],\n"
                            "\"widest\":[\n"
                            "{\"rank\":1,\"family\":\"Account\",\"name\":\"MINE\",\"users\":2,"
                            "\"everyone\":false,\"owners\":[\"T1\",\"U1\"],\"owner_details\":["
                            "{\"id\":\"T1\",\"kind\":\"code\",\"name\":\"Team One\","
                            "\"granted_to\":2},{\"id\":\"U1\",\"kind\":\"user\",\"name\":"
                            "\"Adams Amy (AADAMS)\"}]},\n"
                            "{\"rank\":2,\"family\":\"Contact\",\"name\":\"Old list\","
                            "\"users\":2,\"everyone\":false,\"owners\":[\"T2\"],"
                            "\"owner_details\":[{\"id\":\"T2\",\"kind\":\"code\",\"name\":\"\","
                            "\"granted_to\":2}]}\n],"),
              std::string::npos)
        << json.out;
    // The other formats are checked for success and a plausible size only; their wording is not
    // compared here.
    for (const char* format : {"text", "csv", "html"}) {
        const Outcome r = on(*before_, {"--review", "--format", format});
        EXPECT_EQ(r.status, 0) << format << r.err;
        EXPECT_GT(r.out.size(), 500u) << format;
    }
    EXPECT_EQ(on(*before_, {"--review", "--format", "html"}).out.rfind("<!DOCTYPE html>", 0), 0u);
}

// Asks about one user and one group, where the status carries the answer: 0 for sees, 6 for does
// not see, 1 when either is not found.
TEST_F(ReviewCommand, WhyNotAndItsStatuses) {
    // Adams reaches the group both as owner and through T1, and each route gets its own line. The
    // review lists this group as MINE, so letter case does not matter in the question.
    const Outcome sees = on(*before_, {"--user", "Adams Amy", "--group", "Account/Mine"});
    EXPECT_EQ(sees.status, 0) << sees.err;
    EXPECT_EQ(sees.out,
              "Adams Amy (AADAMS) sees Account/Mine through own\n"
              "Adams Amy (AADAMS) sees Account/Mine through team Team One (T1)\n");
    // The options come in the other order and the user is given by user code; neither affects the
    // answer.
    const Outcome not_ = on(*before_, {"--group", "Contact/Team list", "--user", "DDUNN"});
    EXPECT_EQ(not_.status, kDoesNotSee) << not_.err;
    EXPECT_EQ(not_.out,
              "Dunn Di (DDUNN) does not see Contact/Team list.\n"
              "  Owned by:\n"
              "    T1: the code Team One, granted to 2 users\n"
              "  Access would come from a grant to U4 (a row of secrights) of any of: T1\n");
    const Outcome csv =
        on(*before_, {"--user", "DDUNN", "--group", "Opportunity/Orphan", "--format", "csv"});
    EXPECT_EQ(csv.status, kDoesNotSee);
    // ZZ9 is neither a user nor a code, so its kind is nobody and its name is empty; the route
    // column is empty because there is none.
    EXPECT_EQ(csv.out,
              "lastname,firstname,usercode,userid,family,name,sees,route,owner_id,owner_kind,"
              "owner_name\r\n"
              "Dunn,Di,DDUNN,U4,Opportunity,Orphan,no,,ZZ9,nobody,\r\n");
    // A mistyped name must not look like a lack of access, so it ends with 1 and a message on
    // standard error, with nothing on standard output.
    const Outcome noUser = on(*before_, {"--user", "Nobody", "--group", "Account/Mine"});
    EXPECT_EQ(noUser.status, 1);
    EXPECT_EQ(noUser.out, "");
    EXPECT_EQ(noUser.err, "torvane-access: No user \"Nobody\".\n");
    EXPECT_EQ(on(*before_, {"--user", "DDUNN", "--group", "Account/None"}).status, 1);
}

// The rows of an owner easy to miscount: nobody sees Key Accounts' two
// rows, the admin's everyone row being one row however reached; a NULL owner
// is none, so no grant is offered and the group is nobody's.
TEST_F(ReviewCommand, OwnersEasyToMiscount) {
    const std::string clash = dir_->path() + "/clash.sqlite", null = dir_->path() + "/null.sqlite";
    buildSqliteDatabaseFromScript(readTextFile(TORVANE_EVERYONE_CLASH_FIXTURE), clash);
    buildSqliteDatabaseFromScript(readTextFile(TORVANE_NULL_OWNER_FIXTURE), null);

    const Outcome review = on(clash, {"--review", "--format", "json"});
    EXPECT_EQ(review.status, 0) << review.err;
    EXPECT_NE(review.out.find("\"name\":\"Key Accounts\",\"owners\":[\"SYST00000001\",\"T1\"],"),
              std::string::npos)
        << review.out;
    // Nobody is counted as seeing both Key Accounts rows, although the group has two owners.
    EXPECT_NE(review.out.find("\"users_seeing_several\":0}"), std::string::npos);

    const Outcome json =
        on(null, {"--user", "ASMITH", "--group", "Contact/Orphan", "--format", "json"});
    EXPECT_EQ(json.status, kDoesNotSee) << json.err;
    // With a NULL owner the owners and the useful grants are empty lists, rather than a list
    // holding an empty id.
    EXPECT_EQ(json.out,
              "[\n{\"lastname\":\"Smith\",\"firstname\":\"Ann\",\"usercode\":\"ASMITH\","
              "\"userid\":\"U1\",\"family\":\"Contact\",\"name\":\"Orphan\",\"sees\":false,"
              "\"routes\":[],\"owners\":[],\"grants_that_would_give_access\":[]}\n]\n");
    const Outcome text = on(null, {"--user", "ASMITH", "--group", "Contact/Orphan"});
    EXPECT_EQ(text.status, kDoesNotSee) << text.err;
    EXPECT_EQ(text.out,
              "Smith Ann (ASMITH) does not see Contact/Orphan.\n"
              "  It has no owner (its rows' owner is NULL): no grant can give access to it.\n");

    const Outcome nobody = on(null, {"--review"});
    EXPECT_EQ(nobody.status, 0) << nobody.err;
    EXPECT_NE(nobody.out.find("Groups nobody sees (1):\n"
                              "  Contact/Orphan, with no owner (its rows' owner is NULL)\n"),
              std::string::npos)
        << nobody.out;
    // A single group without an owner is no name clash, as a missing owner does not count as a
    // different one.
    EXPECT_NE(nobody.out.find("different owners (0):\n"), std::string::npos) << nobody.out;
    const Outcome nobodyJson = on(null, {"--review", "--format", "json"});
    EXPECT_NE(nobodyJson.out.find("\"nobody_sees\":[\n{\"family\":\"Contact\",\"name\":"
                                  "\"Orphan\",\"owners\":[],\"owner_details\":[]}\n],"),
              std::string::npos)
        << nobodyJson.out;
    EXPECT_NE(nobodyJson.out.find("\"name_clashes\":[],"), std::string::npos);
}

// Covers two questions asked at once, values out of range or not numbers, and options that do not
// belong to the question. on() gives a server each time, so a missing server cannot be the reason
// for the refusal.
TEST_F(ReviewCommand, WrongArguments) {
    // No test here creates a.csv. A snapshot that cannot be opened ends with 4, so the expected 2
    // means that arguments are checked before files are opened.
    const std::vector<std::vector<std::string>> wrong{
        {"--review", "--all"},
        {"--diff", "a.csv", "--review"},
        {"--user", "X", "--group", "A/B", "--all"},
        {"--review", "--top", "0"},
        {"--review", "--top", "x"},
        {"--all", "--format", "html"},
        {"--review", "--expand"},
        {"--all", "--top", "3"},
        {"--diff"},
        {"--review", "--format", "pdf"},
    };
    for (const auto& args : wrong) {
        const Outcome r = on(*before_, args);
        // One case has a single argument, so the failure message must check the size before it
        // reads the second.
        EXPECT_EQ(r.status, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace torvane
